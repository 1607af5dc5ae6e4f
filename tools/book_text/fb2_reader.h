// FictionBook 2: the bodies of the book (not its notes), their sections, titles, paragraphs,
// poems and tables. Titles and subtitles are headings; a poem's verse lines are paragraphs;
// emphasis, styles and links are plain text; note references, notes and images are left out,
// but for an image's alternative text.
#pragma once

#include "book_text/book_text.h"

#include <cstddef>
#include <string>

BookText readFb2(const std::string& bytes, const std::string& what);
// Where the root element must start for the content to count as a FictionBook.
constexpr size_t fb2SniffBytes = 4096;
// The document looks like a FictionBook (its root element starts within the first
// fb2SniffBytes).
bool looksLikeFb2(const std::string& bytes);
