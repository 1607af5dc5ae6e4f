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

// The mean advance in pixels of the characters of `text` in the font made last: line ends and
// other control codes left out, and soft hyphens too when they take no width (HYPHENS).
double meanAdvance(const std::string& text, bool softHyphensHidden);

// After the font and the text are made: gutters of 2 em, a line spacing of at least the page's
// least, and for --page without --columns the columns that give lines of 55 to 75 characters.
void finishPageSettings(BookOptions& options, const std::string& text);
