// The settings file "veltrana.ini": 34 lines in a fixed order, label lines (Windows-1251
// Russian) each followed by its value lines. Only a line's place gives it its meaning; label
// lines are never examined. When the file does not exist it is written with the default
// contents (451 bytes, CR LF after every line) and then read back like any other.
//
// A value line holds one integer: blanks or tabs, an optional sign, an optional base mark
// ("$" hexadecimal, "%" binary), then digits and nothing after them. Decimal magnitudes stop
// at 2147483647; hexadecimal and binary ones wrap at 32 bits. Values are stored cut to the
// field's 8 or 16 bits and are not range-checked.
//
// Two settings may follow on lines 36 and 38 (35 and 37 are labels); the default file does not
// write them. Line 36, the page format: a word of the format table (page/page_formats.h),
// "BMP", "PNG", "JPEG" or "JPG" in either case, blanks around it ignored, the JPEG forms
// optionally followed by blanks and a quality 1 to 100. Line 38, the columns a page: a value 1
// to 8. A line that does not begin like its setting (empty, or a note) leaves the default, BMP
// and 8 columns; one that does but is not exactly that setting is refused like a value that
// does not convert. On line 36 a first word that begins with a format word followed at once by
// no letter ("JPEG90", "PNG;"), or that names another image format ("WEBP", "TIFF"), is
// refused too; one that goes on with letters ("PNGX") is a note.
//
// Line 40 (39 is its label), the typesetting: the words JUSTIFY and HYPHENS in either case,
// blanks or tabs between them, in any order, repeats allowed. Empty, missing, or a first word
// that is neither is a note and leaves the plain flow; a word that begins with one of them
// followed at once by no letter ("JUSTIFY,"), or a known word followed by anything but known
// words, is refused.
// Lines 42 and 43 (41 is a label) may give the page's width and height in pixels, 64 to 4096
// each (page/page_raster.h); each is a note by line 38's rule, two notes leave 3072 x 2304,
// and a number with a note on the other line is refused, naming the note's line.
#pragma once

#include "fileio/short_string.h"
#include "page/page_formats.h"

#include <cstdint>

constexpr int columnCount = 8;

// Layout and colours, filled once by readSettings from the settings file.
struct Settings {
    ShortString fontFileName;
    uint16_t lineSpacing;              // top row of one line to top row of the next
    uint8_t backgroundColour[3];       // palette entry 0, in the order the settings file lists them
    uint8_t textColour[3];             // palette entry 1
    uint16_t textTop;                  // y of the top glyph row of a column's first line
    uint16_t textBottom;               // a line is placed while penY + fontHeight - 1 <= textBottom
    uint16_t columnLeft[columnCount];  // x where the lines of each column begin
    uint16_t columnRight[columnCount]; // x of the last pixel column each column may fill
    PageFormat pageFormat = PageFormat::bmp;
    uint8_t jpegQuality = defaultJpegQuality; // 1 to 100
    uint8_t columnsPerPage = columnCount;     // the flow fills columns 1 to this, then turns
    uint8_t typesetting = 0;                  // line 40: typesetJustify, typesetHyphens; 0 plain
};

// The bits of Settings::typesetting.
constexpr uint8_t typesetJustify = 1;
constexpr uint8_t typesetHyphens = 2;

extern Settings settings;

constexpr const char* settingsFileName = "veltrana.ini";
constexpr int settingsLineCount = 34;

// Converts a value text. Gives 0 when the whole text is a number, else the 1-based position of
// the first character that breaks the syntax (the length plus 1 when the text ends before its
// first digit).
int32_t parseNumber(const ShortString& text, int32_t& value);

// Fills settings from the file, creating it first when it does not exist. A value that does
// not convert, or a refused line 36, 38, 40, 42 or 43, ends the run with code 106, naming the
// first such line. Sets the page size.
void readSettings();
