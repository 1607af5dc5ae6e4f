#include "layout/glyph_drawing.h"

#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"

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

inline uint8_t* pageRowBelow(uint8_t* pixels, int32_t rows) {
    return pixels - std::ptrdiff_t(rows) * pageSize.rowBytes; // bottom row first
}

// Each orRows procedure ORs `rows` rows of `count` cell bytes, starting at `ink` in the cell,
// onto the page from `pixels` down, and reads or writes no byte outside that box.

// 2 to 2 x sizeof(Word) columns, with two words a row: the second lies flush with the right
// edge and overlaps the first where the box is narrower, and ORing the overlap twice changes
// nothing. Both words of a row are read before either is stored, so that no read has to wait
// for a store that it overlaps.
template <typename Word>
void orNarrowRows(uint8_t* pixels, const uint8_t* ink, int32_t count, int32_t rows) {
    const std::ptrdiff_t stride = pageSize.rowBytes;
    const int32_t last = count - int32_t(sizeof(Word));
    for (int32_t r = 0; r < rows; ++r) {
        const Word left = load<Word>(pixels) | load<Word>(ink);
        const Word right = load<Word>(pixels + last) | load<Word>(ink + last);
        store<Word>(pixels, left);
        store<Word>(pixels + last, right);
        pixels -= stride; // the row below: the raster holds the bottom row first
        ink += cellSize;
    }
}

// Wider boxes, eight columns at a time, the last eight flush with the right edge.
void orWideRows(uint8_t* pixels, const uint8_t* ink, int32_t count, int32_t rows) {
    const std::ptrdiff_t stride = pageSize.rowBytes;
    const int32_t last = count - 8;
    for (int32_t r = 0; r < rows; ++r) {
        const uint64_t tail = load<uint64_t>(pixels + last) | load<uint64_t>(ink + last);
        for (int32_t j = 0; j < last; j += 8)
            store<uint64_t>(pixels + j, load<uint64_t>(pixels + j) | load<uint64_t>(ink + j));
        store<uint64_t>(pixels + last, tail);
        pixels -= stride; // the row below: the raster holds the bottom row first
        ink += cellSize;
    }
}

void orSingleColumn(uint8_t* pixels, const uint8_t* ink, int32_t rows) {
    const std::ptrdiff_t stride = pageSize.rowBytes;
    for (int32_t r = 0; r < rows; ++r) {
        *pixels |= *ink;
        pixels -= stride; // the row below: the raster holds the bottom row first
        ink += cellSize;
    }
}

// At most 8 columns with one word a row; the word reaches past the box into the glyph to the
// right, whose bytes it ORs with 0 and so leaves as they are. The caller keeps the word inside
// the page row and the cell row.
constexpr uint64_t lowBytes(int count) {
    return count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
}
constexpr uint64_t firstBytes[9] = {lowBytes(0), lowBytes(1), lowBytes(2), lowBytes(3), lowBytes(4),
                                    lowBytes(5), lowBytes(6), lowBytes(7), lowBytes(8)};

void orMaskedRows(uint8_t* pixels, const uint8_t* ink, int32_t count, int32_t rows) {
    const std::ptrdiff_t stride = pageSize.rowBytes;
    const uint64_t mask = firstBytes[count];
    for (int32_t r = 0; r < rows; ++r) {
        store<uint64_t>(pixels, load<uint64_t>(pixels) | (load<uint64_t>(ink) & mask));
        pixels -= stride; // the row below: the raster holds the bottom row first
        ink += cellSize;
    }
}

void orRows(uint8_t* pixels, const uint8_t* ink, int32_t count, int32_t rows) {
    if (count > 16)
        orWideRows(pixels, ink, count, rows);
    else if (count > 8)
        orNarrowRows<uint64_t>(pixels, ink, count, rows);
    else if (count > 4)
        orNarrowRows<uint32_t>(pixels, ink, count, rows);
    else if (count > 1)
        orNarrowRows<uint16_t>(pixels, ink, count, rows);
    else
        orSingleColumn(pixels, ink, rows);
}

// The rows of the glyph that may hold ink, among rows 0 to rowCount - 1.
CellInkRows inkRowsOf(uint8_t code, int32_t rowCount) {
    if (!stripFont.inkRowsFound) return {0, uint8_t(rowCount)};
    const CellInkRows rows = stripFont.inkRows[code];
    return {rows.first, uint8_t(smaller(rows.end, rowCount))};
}

// The glyph's ink rows at (left, top), clipped to the page. `inside` tells that the line's
// rows lie inside the page, so that only the right edge needs a test.
void drawGlyph(uint8_t* page, uint8_t code, int32_t width, int32_t rowCount, int32_t left,
               int32_t top, bool inside) {
    const CellInkRows rows = inkRowsOf(code, rowCount);
    int32_t firstRow = rows.first;
    int32_t endRow = rows.end;
    int32_t firstColumn = 0;
    int32_t count = width;
    if (!inside || left + width > pageSize.width) {
        firstColumn = larger(0, -left);
        count = smaller(width, pageSize.width - left) - firstColumn;
        firstRow = larger(firstRow, -top);
        endRow = smaller(endRow, pageSize.height - top);
    }
    if (count <= 0 || endRow <= firstRow) return;
    orRows(&page[rasterIndex(left + firstColumn, top + firstRow)],
           &cellOf(code).ink[firstRow][firstColumn], count, endRow - firstRow);
}

// The common case: every row of the line lies inside the page and the loader found the ink
// rows. A glyph near the right edge goes the long way.
void drawGlyphInsideRows(uint8_t* page, uint8_t code, int32_t left, int32_t top, int32_t rowCount,
                         uint8_t* topRow) {
    const CellInkRows rows = stripFont.inkRows[code]; // empty for codes without a cell
    const int32_t endRow = smaller(rows.end, rowCount);
    if (endRow <= rows.first) return;
    const int32_t width = smaller(stripFont.advanceWidth[code], cellSize);
    if (left + width > pageSize.width) { // the slow way: clipped at the right edge
        drawGlyph(page, code, width, rowCount, left, top, false);
        return;
    }
    uint8_t* const pixels = pageRowBelow(topRow + left, rows.first);
    const uint8_t* const ink = cellOf(code).ink[rows.first];
    if (width <= 8 && left + 8 <= pageSize.width)
        orMaskedRows(pixels, ink, width, endRow - rows.first);
    else
        orRows(pixels, ink, width, endRow - rows.first);
}

// The glyphs at odd positions go first and those at even ones after them, so that a word that
// reaches into the next glyph has long been stored when that glyph reads it.
int32_t drawLineInsideRows(uint8_t* page, const ShortString& line, int32_t start, int32_t top,
                           int32_t rowCount) {
    uint8_t* const topRow = &page[rasterIndex(0, top)];
    const int n = line.length;
    int32_t end = start;
    for (int pass = 0; pass < 2; ++pass) {
        int32_t left = pass == 0 || n == 0 ? start : start + stripFont.advanceWidth[line.at(1)];
        for (int k = 1 + pass; k <= n; k += 2) {
            const uint8_t code = line.at(k);
            drawGlyphInsideRows(page, code, left, top, rowCount, topRow);
            left +=
                stripFont.advanceWidth[code] + (k < n ? stripFont.advanceWidth[line.at(k + 1)] : 0);
        }
        if (pass == 0) end = left;
    }
    return end;
}

} // namespace

int32_t drawLineInto(uint8_t* page, const ShortString& line, int32_t penX, int32_t penY) {
    const int32_t height = stripFont.fontHeight; // as read: may lie far below zero
    const int32_t rowCount = height <= 1 ? 0 : smaller(height - 1, cellSize);
    const int32_t top = penY;
    const bool inside = penX >= 0 && top >= 0 && top <= pageSize.height - rowCount;
    if (inside && rowCount > 0 && stripFont.inkRowsFound)
        return drawLineInsideRows(page, line, penX, top, rowCount);
    for (int k = 1; k <= line.length; ++k) {
        const uint8_t code = line.at(k);
        const int32_t width = stripFont.advanceWidth[code];
        if (code >= firstCellCode && rowCount > 0)
            drawGlyph(page, code, smaller(width, cellSize), rowCount, penX, top, inside);
        penX += width;
    }
    return penX;
}

int32_t penAfterLine(const ShortString& line, int32_t penX) {
    for (int k = 1; k <= line.length; ++k)
        penX += stripFont.advanceWidth[line.at(k)];
    return penX;
}

void drawLine(ShortString line) {
    flowState.penX = drawLineInto(pageRaster.pixels, line, flowState.penX, flowState.penY);
}
