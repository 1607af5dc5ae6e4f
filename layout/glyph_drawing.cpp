#include "layout/glyph_drawing.h"

#include "app/records.h"
#include "font/strip_font.h"

namespace {

inline int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t larger(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// The glyph's cell rows 1 to rowCount at (left, top), clipped to the page.
void drawGlyph(const GlyphCell& cell, int32_t width, int32_t rowCount, int32_t left, int32_t top) {
    const int32_t firstColumn = larger(0, -left);
    const int32_t endColumn = smaller(width, pageWidth - left);
    const int32_t firstRow = larger(0, -top);
    const int32_t endRow = smaller(rowCount, pageHeight - top);
    const int32_t count = endColumn - firstColumn;
    if (count <= 0) return;
    for (int32_t r = firstRow; r < endRow; ++r) {
        uint8_t* pixels = &pageRaster.pixels[rasterIndex(left + firstColumn, top + r)];
        const uint8_t* ink = &cell.ink[r][firstColumn];
        for (int32_t j = 0; j < count; ++j)
            pixels[j] |= ink[j];
    }
}

} // namespace

void drawLine(ShortString line) {
    const int32_t height = stripFont.fontHeight; // as read: may lie far below zero
    const int32_t rowCount = height <= 1 ? 0 : smaller(height - 1, cellSize);
    for (int k = 1; k <= line.length; ++k) {
        const uint8_t code = line.at(k);
        const int32_t width = stripFont.advanceWidth[code];
        if (code >= firstCellCode && rowCount > 0)
            drawGlyph(cellOf(code), smaller(width, cellSize), rowCount, flowState.penX,
                      flowState.penY);
        flowState.penX += width;
    }
}
