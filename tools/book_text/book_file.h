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

// The whole book; false with `problem` set when it cannot be read, is larger than a book, or
// is no file at all (a folder, a device, a pipe: refused before it is opened). gzip-compressed
// data (under any name) is read through zlib, bounded like an archive's member
// (maxMemberBytes, maxMemberRatio); `compressed` then says so. A document of markup is held
// without the contents of its comments, FB2 binaries and HTML scripts and styles, and its text
// (like a plain text's, blanks aside) may not outgrow maxBookTextBytes while it is read.
bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem,
                   bool* compressed = nullptr);

// A book as the converter's text, with what there is to say about it.
struct ConvertedBook {
    std::string text; // in the code page, CR LF after each paragraph
    OutputSummary summary;
    std::vector<std::string> notices; // pages read as HTML, notes moved, ...
    BookKind kind = BookKind::plainText;
    bool compressed = false; // gzip-compressed
    std::string language;    // as BookText has it: "ru", "en-gb", empty when the book names none
    // The encoding a plain text or an HTML book was found to be in, by the name --from takes
    // ("KOI8-R"); empty when it was UTF-8 or UTF-16, named by the book, or given.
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
