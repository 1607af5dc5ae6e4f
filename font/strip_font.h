// The strip font: one 8-bit BMP that holds the glyphs of the codes 32 to 255 side by side,
// in code order, above a marker row.
//
// Only three header fields are read, as 32-bit little-endian numbers: the offset of the pixel
// data (byte 10), the image width (byte 18) and the image height (byte 22), which becomes the
// font height. The rows are stored bottom row first, each padded to a multiple of 4 bytes.
//  - The marker row is the image's bottom row: a pixel 0 is a marker, and the k-th marker closes
//    the cell of code 31 + k, which spans the columns after the previous marker up to and
//    including its own. A cell's width is also the glyph's advance.
//  - The rows above it are the glyph rows, the image's top row being row 1 of every cell. In
//    them 255 is background and every other value ink.
// Nothing else is validated: a file that departs from this layout loads as whatever the bytes
// make of it, as long as every byte read is there. A glyph larger than a cell is refused.
#pragma once

#include <cstdint>

constexpr int cellSize = 50;                // columns and glyph rows a cell holds
constexpr int maxFontHeight = cellSize + 1; // the glyph rows plus the marker row
constexpr int firstCellCode = 32;
constexpr int cellCount = 256 - firstCellCode; // codes 32 to 255

struct GlyphCell {
    uint8_t ink[cellSize][cellSize]; // [row - 1][column - 1], 1 for ink
};

// The glyph rows of a cell that hold all of its ink, 0-based: [first, end), empty for a blank.
struct CellInkRows {
    uint8_t first;
    uint8_t end;
};

struct StripFont {
    GlyphCell glyphCell[cellCount]; // glyphCell[c - 32] for code c
    uint8_t advanceWidth[256];      // 0 for codes below 32 and for codes without a marker
    int32_t fontHeight;             // image height, marker row included
    // Found by the loader, so that drawing passes over blank rows and blank glyphs. A font
    // whose cells were filled in some other way has inkRowsFound false and draws every row.
    CellInkRows inkRows[256]; // by code; empty below 32 and for a glyph without ink
    bool inkRowsFound;
};

extern StripFont stripFont;

inline const GlyphCell& cellOf(uint8_t code) {
    return stripFont.glyphCell[code - firstCellCode];
}

// Reads the font named by settings.fontFileName from the current directory into stripFont.
void loadStripFont();
