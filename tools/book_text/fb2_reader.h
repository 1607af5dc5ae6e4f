// FictionBook 2: the bodies of the book, their sections, titles, paragraphs, poems and
// tables. Titles and subtitles are headings; a poem's verse lines are paragraphs; a table row
// is a paragraph, its cells parted by " | "; emphasis, styles and links are plain text; images
// are left out, but for their alternative text. The notes bodies come at the end of the book
// under their title, each note beginning with its mark ("[1] ..."), and a note reference in
// the text becomes that mark ("word[1]").
#pragma once

#include "book_text/book_text.h"

#include <cstddef>
#include <string>

BookText readFb2(const std::string& bytes, const std::string& what);
// How many bytes of a document (an archive member) are read first to tell its kind.
constexpr size_t fb2SniffBytes = 4096;
enum class Fb2Likeness { no, yes, undecided };
// Whether text in an encoding that keeps ASCII is a FictionBook: its root element, after the
// prolog however long, is FictionBook; undecided when the text ends before the root.
Fb2Likeness fb2Likeness(const std::string& bytes);
// The whole document (UTF-8, UTF-16 or another encoding) is a FictionBook.
bool looksLikeFb2(const std::string& bytes);
