// Reading a book file whole, within the size a book may have, and turning it into the
// converter's text.
#pragma once

#include "book_text/book_kind.h"
#include "book_text/code_page_output.h"
#include "book_text/hyphenation.h"
#include "common/code_page.h"

#include <cstddef>
#include <string>
#include <vector>

// A book file may be at most this large; its text is bounded further (maxBookTextBytes).
constexpr size_t maxBookFileBytes = size_t(256) << 20;

// The whole file; false with `problem` set when it cannot be read or is larger than a book.
bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem);

// A book as the converter's text, with what there is to say about it.
struct ConvertedBook {
    std::string text; // in the code page, CR LF after each paragraph
    OutputSummary summary;
    std::vector<std::string> notices; // pages read as HTML, notes moved, ...
    BookKind kind = BookKind::plainText;
    std::string language; // as BookText has it: "ru", "en-gb", empty when the book names none
    // The encoding a plain text was found in, by the name --from takes; empty when it was
    // UTF-8 or UTF-16, or named.
    std::string encodingFound;
    // With convertBookInItsCodePage: the code page chosen, and why ("from the book's
    // language (pl)", "from the text's encoding", "the default").
    std::string codePage;
    std::string codePageReason;
};

// Reads the book at `path` and writes its text in the code page of `map`. Returns an empty
// string, or why it cannot, starting with the path. The code page encodings must be
// registered with libxml2 first (registerCodePageEncodings).
// With `hyphenation` enabled, the words get the soft hyphens of their break points
// (hyphenation.h).
std::string convertBook(const std::string& path, const PlainTextOptions& plain,
                        const CodePageMap& map, ConvertedBook& converted,
                        const HyphenationChoice& hyphenation = {});

// The same, in the code page the book itself chooses (codePageForBook in book_language.h):
// its name and the reason go into `converted`, its characters into `map`.
std::string convertBookInItsCodePage(const std::string& path, const PlainTextOptions& plain,
                                     CodePageMap& map, ConvertedBook& converted,
                                     const HyphenationChoice& hyphenation = {});
