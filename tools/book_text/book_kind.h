// Telling a book's kind by its content, and reading it with the reader of that kind.
#pragma once

#include "book_text/book_text.h"
#include "book_text/plain_text_reader.h"

#include <string>

enum class BookKind { plainText, fb2, zippedFb2, epub, html };

// "a plain text", "an EPUB", ...
const char* kindName(BookKind kind);

// A zip archive is an EPUB, or holds an FB2 member; a document whose root element is
// FictionBook is an FB2 book; one that begins (after a byte order mark, blanks, comments and
// an XML declaration) with an html element or its document type declaration, or a file named
// .html, .htm or .xhtml, is an HTML book; other XML is refused; anything else is plain text.
// A book with no text at all is refused. The book's notices count the notes moved.
BookText readBook(const std::string& bytes, const PlainTextOptions& plain, BookKind& kind,
                  const std::string& fileName = "");
