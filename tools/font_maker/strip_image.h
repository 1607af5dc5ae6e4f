// A strip font being made: one cell for each code 32 to 255, each as wide as its glyph's
// advance, holding the glyph's ink on a canvas whose rows are counted from a baseline that all
// cells share. The strip image keeps the canvas rows from the highest to the lowest ink.
#pragma once

#include "font/strip_font.h"

#include <cstdint>
#include <string>

constexpr int canvasRows = 256;
// The canvas row just below the baseline: the ink of a glyph's bottom row when it sits on it.
constexpr int canvasBaseline = 192;
// The advance of a byte with no character, and the least any cell gets.
constexpr int narrowCellWidth = 1;

struct MadeCell {
    int width;                         // whole pixels
    char32_t character;                // 0 for none, for the messages
    uint8_t ink[canvasRows][cellSize]; // 1 for ink; columns from width on stay 0
};

struct MadeStrip {
    MadeCell cell[cellCount]; // cell[b - 32] for byte b
};

extern MadeStrip madeStrip;

// Canvas rows of the highest and the lowest ink of all cells; top > bottom when there is none.
struct InkExtent {
    int top;
    int bottom;
};

InkExtent inkExtent();
// The image height: every row from the highest to the lowest ink (one blank row when nothing
// is inked), plus the marker row.
int stripHeight(const InkExtent& extent);
// Empty, or a message naming the first cell or the height that a strip font cannot hold.
std::string checkStripLimits();
// The whole file: an 8-bit grayscale BMP, pixel data at 1078, bottom row (the marker row) first.
std::string stripImage();
