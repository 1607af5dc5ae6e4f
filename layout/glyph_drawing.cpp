#include "layout/glyph_drawing.h"

#include "app/records.h"
#include "font/strip_font.h"

#include <cstddef>
#include <cstring>

namespace {

inline int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t larger(int32_t a, int32_t b) {
    return a > b ? a : b;
}

template <typename Word> inline Word load(const uint8_t* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

template <typename Word> inline void store(uint8_t* bytes, Word word) {
    std::memcpy(bytes, &word, sizeof word);
}

// The part of a glyph that lands inside the page: `count` columns from `firstColumn` of its
// cell and rows `firstRow` to `endRow` - 1, whose top-left pixel is `pixels`.
struct GlyphBox {
    const GlyphCell* cell;
    int32_t firstColumn;
    int32_t count;
    int32_t firstRow;
    int32_t endRow;
    uint8_t* pixels;
};

inline uint8_t* pageRowBelow(uint8_t* pixels, int32_t rows) {
    return pixels - std::ptrdiff_t(rows) * pageWidth; // the raster holds the bottom row first
}

// ORs a box of 2 to 2 x sizeof(Word) columns onto the page with two words a row, the second
// flush with the right edge and overlapping the first where the box is narrower; ORing the
// overlap twice changes nothing, and no byte outside the box is read or written. Both words of
// a row are read before either is stored, so that no read has to wait for an overlapping store.
template <typename Word> void orNarrowBox(const GlyphBox& box) {
    const int32_t last = box.count - int32_t(sizeof(Word));
    const uint8_t* ink = &box.cell->ink[box.firstRow][box.firstColumn];
    uint8_t* pixels = box.pixels;
    for (int32_t r = box.firstRow; r < box.endRow; ++r) {
        const Word left = load<Word>(pixels) | load<Word>(ink);
        const Word right = load<Word>(pixels + last) | load<Word>(ink + last);
        store<Word>(pixels, left);
        store<Word>(pixels + last, right);
        pixels = pageRowBelow(pixels, 1);
        ink += cellSize;
    }
}

// Wider boxes, row by row and eight columns at a time, the last eight flush with the right edge.
void orWideBox(const GlyphBox& box) {
    const int32_t last = box.count - 8;
    for (int32_t r = box.firstRow; r < box.endRow; ++r) {
        uint8_t* pixels = pageRowBelow(box.pixels, r - box.firstRow);
        const uint8_t* ink = &box.cell->ink[r][box.firstColumn];
        const uint64_t tail = load<uint64_t>(pixels + last) | load<uint64_t>(ink + last);
        for (int32_t j = 0; j < last; j += 8)
            store<uint64_t>(pixels + j, load<uint64_t>(pixels + j) | load<uint64_t>(ink + j));
        store<uint64_t>(pixels + last, tail);
    }
}

void orSingleColumn(const GlyphBox& box) {
    for (int32_t r = box.firstRow; r < box.endRow; ++r)
        *pageRowBelow(box.pixels, r - box.firstRow) |= box.cell->ink[r][box.firstColumn];
}

void orBox(const GlyphBox& box) {
    if (box.count > 16)
        orWideBox(box);
    else if (box.count > 8)
        orNarrowBox<uint64_t>(box);
    else if (box.count > 4)
        orNarrowBox<uint32_t>(box);
    else if (box.count > 1)
        orNarrowBox<uint16_t>(box);
    else
        orSingleColumn(box);
}

// The glyph's ink rows among rows 0 to rowCount - 1, at (left, top), clipped to the page.
void drawGlyph(uint8_t code, int32_t width, int32_t rowCount, int32_t left, int32_t top) {
    GlyphBox box;
    box.cell = &cellOf(code);
    box.firstColumn = larger(0, -left);
    box.count = smaller(width, pageWidth - left) - box.firstColumn;
    box.firstRow = larger(0, -top);
    box.endRow = smaller(rowCount, pageHeight - top);
    if (stripFont.inkRowsFound) {
        const InkRows& ink = stripFont.inkRows[code - firstCellCode];
        box.firstRow = larger(box.firstRow, ink.first);
        box.endRow = smaller(box.endRow, ink.end);
    }
    if (box.count <= 0 || box.endRow <= box.firstRow) return;
    box.pixels = &pageRaster.pixels[rasterIndex(left + box.firstColumn, top + box.firstRow)];
    orBox(box);
}

} // namespace

void drawLine(ShortString line) {
    const int32_t rowCount = smaller(stripFont.fontHeight - 1, cellSize);
    for (int k = 1; k <= line.length; ++k) {
        const uint8_t code = line.at(k);
        const int32_t width = stripFont.advanceWidth[code];
        if (code >= firstCellCode && rowCount > 0)
            drawGlyph(code, smaller(width, cellSize), rowCount, flowState.penX, flowState.penY);
        flowState.penX += width;
    }
}
