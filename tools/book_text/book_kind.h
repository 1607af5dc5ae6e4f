// Telling a book's kind by its content, and reading it with the reader of that kind.
#pragma once

#include "book_text/book_text.h"
#include "book_text/plain_text_reader.h"

#include <string>

enum class BookKind { plainText, fb2, zippedFb2, epub };

// "a plain text", "an EPUB", ...
const char* kindName(BookKind kind);

// A zip archive is an EPUB, or holds an FB2 member; XML is a FictionBook; anything else is
// plain text. A book with no text at all is refused.
BookText readBook(const std::string& bytes, const PlainTextOptions& plain, BookKind& kind);
