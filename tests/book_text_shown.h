// A book's paragraphs in one line for the tests' expectations.
#pragma once

#include "book_text/book_text.h"

#include <string>

// The paragraphs joined by "|", headings marked with "#", preformatted lines with ">", empty
// lines as nothing between two "|".
inline std::string shown(const BookText& book) {
    std::string text;
    bool first = true;
    for (const Paragraph& paragraph : book.paragraphs) {
        if (!first) text += "|";
        first = false;
        if (paragraph.heading) text += "#";
        if (paragraph.preformatted) text += ">";
        text += paragraph.text;
    }
    return text;
}
