// What veltrana-book settles once the command line is read: the strip font at the size the
// page wants, whether the code page takes the typesetting words, and the page's line spacing,
// gutters and (for --page) columns for that font and text.
#pragma once

#include "book/command_line.h"
#include "common/code_page.h"

#include <string>

// The strip font of options.fontPath at options.pixelSize as veltrana-font makes it, and its
// line spacing in options.page. A size the command line did not give that is too large for a
// strip font is lowered to the largest that fits, and options.pixelSize says which. Empty, or
// why there is no font.
std::string makeBookFont(BookOptions& options, const CodePageMap& characters, std::string& image);

// "font: PATH, N px", the line that says what the font was made from.
std::string fontLine(const BookOptions& options);

// JUSTIFY and HYPHENS want the no-break space at 0xA0 and the soft hyphen at 0xAD. A code page
// without them gets neither word and no hyphenation; the result then says why in one line,
// else it is empty (also when --ragged and --no-hyphens leave nothing to drop).
std::string checkTypesetting(BookOptions& options, const CodePageMap& characters);

// The mean number of characters of a full line (any line of a paragraph but its last) when
// `text` is set in columns of `columnWidth` pixels in the font made last: each line filled
// with the words that fit, and with HYPHENS the head of the next word up to a soft hyphen,
// with the hyphen. Judged by the first few thousand lines; 0 for a text without full lines.
double meanLineLength(const std::string& text, int columnWidth, bool hyphens);

// The page for one book once the font is made: options.page with gutters of 2 em, a line
// spacing of at least the page's least, and for --page without --columns the columns (and if
// need be narrower margins) that give lines of 55 to 75 characters of `text` (for a text
// without full lines, lines that could hold that many).
PageSettings pageForText(const BookOptions& options, const std::string& text);
