// The converter's text: each paragraph in the font's single-byte code page, ending in CR LF,
// an empty line as CR LF alone (none at the start, never two in a row). A character the code page
// lacks becomes its replacement from replacement_table.h (dashes, quotes, the ellipsis, spaces, a
// letter without its accent, an older or a neighbouring language's letter as today's Russian one,
// math signs and arrows in ASCII), and "?" where nothing fits; invisible characters (soft
// hyphens, zero-width characters, combining marks, control codes) are removed.
// Every character that is not written as itself is counted.
#pragma once

#include "book_text/book_text.h"
#include "common/code_page.h"

#include <cstddef>
#include <string>
#include <vector>

struct Replacement {
    char32_t character;
    std::string writtenAs; // in the code page; empty when removed
};

struct OutputSummary {
    size_t paragraphs = 0;
    size_t replaced = 0;   // written as other characters
    size_t asQuestion = 0; // of those, written as "?"
    size_t removed = 0;    // left out, soft hyphens among them
    size_t softHyphens = 0;
    std::vector<Replacement> first; // the first few distinct characters, in order of appearance
};

constexpr size_t shownReplacements = 5;

class TextHyphenation;

// `map` is the code page's, as mapCodePage fills it. With `hyphenation`, each paragraph's
// bytes then get their soft hyphens and no-break spaces (but not a preformatted line's), and
// the book's own soft hyphens are written where the code page has one.
std::string encodeBook(const BookText& book, const CodePageMap& map, OutputSummary& summary,
                       TextHyphenation* hyphenation = nullptr);
// One line for standard error, or empty when every character was written as itself.
std::string summaryLine(const OutputSummary& summary, const std::string& codePage,
                        const CodePageMap& map);
