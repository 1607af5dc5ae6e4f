// The records every stage of a run shares. All of them are static, zero at start and live for
// the whole run; no stage allocates anything else.
#pragma once

#include "fileio/file_access.h"
#include "fileio/short_string.h"

#include <cstdint>

constexpr int columnCount = 8;

// The format of the page files: an 8-bit BMP, a 1-bit palette PNG or a baseline JPEG with Exif.
enum class PageFormat : uint8_t { bmp, png, jpeg };
constexpr uint8_t defaultJpegQuality = 90;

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
};

// The layout cursor of the text flow.
struct FlowState {
    int32_t penX;            // left edge of the next glyph
    int32_t penY;            // top glyph row of the current line
    uint8_t column;          // 1 to 8
    int32_t pageNumber;      // the page being composed; names its file
    ShortString pendingLine; // gathered for the current line, not yet drawn
    uint16_t pendingWidth;   // the advance widths of pendingLine added up
    uint8_t lineClosed;      // 1 once the current line takes no further byte
    uint8_t currentChar;     // the byte read last; a byte that closes a line starts the next
};

// The page being composed: one byte a pixel, 0 background and 1 ink, bottom row first, which
// is the row order of the page image file.
constexpr int pageWidth = 3072;
constexpr int pageHeight = 2304;
constexpr uint32_t pageBytes = uint32_t(pageWidth) * pageHeight;

struct PageRaster {
    uint8_t pixels[pageBytes];
};

// The byte of pixel (x, y), origin top-left with y growing downwards.
constexpr uint32_t rasterIndex(int32_t x, int32_t y) {
    return uint32_t(pageHeight - 1 - y) * pageWidth + uint32_t(x);
}

extern Settings settings;
extern FlowState flowState;
extern PageRaster pageRaster;
// One block file for the font loader and then every page image.
extern BlockFile sharedBlockFile;
