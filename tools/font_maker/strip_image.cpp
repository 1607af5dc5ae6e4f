/*
 * Measures the cells of madeStrip, checks them against the strip font's limits and lays them side
 * by side as one grayscale bitmap. The functions share madeStrip and only read it, so it has to be
 * filled first. checkStripLimits comes before stripImage, which takes the cell widths as they are.
 * Both get their rows from inkExtent and stripHeight, so the height checked is the height written.
 */
#include "font_maker/strip_image.h"

#include "page/bmp_header.h"

#include <cstdio>
#include <cstring>

// Static storage starts zeroed: until a cell is filled its width is 0, which checkStripLimits
// refuses.
MadeStrip madeStrip;

namespace {

// Ink and marker are the same black; only the row a pixel is in tells them apart.
constexpr uint8_t ink = 0;
constexpr uint8_t background = 255;
constexpr uint8_t marker = 0;

std::string byteName(int cellIndex) {
    char text[48];
    const int byte = cellIndex + firstCellCode;
    const char32_t character = madeStrip.cell[cellIndex].character;
    if (character != 0)
        std::snprintf(text, sizeof text, "byte 0x%02X (U+%04X)", byte, unsigned(character));
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", byte);
    return text;
}

int imageWidth() {
    int width = 0;
    for (const MadeCell& cell : madeStrip.cell)
        width += cell.width;
    return width;
}

std::string headers(int width, int height, uint32_t imageBytes) {
    uint8_t header[bmpHeaderBytes];
    // 2835 pixels a metre: 72 dots per inch; every one of the 256 grey entries in use.
    composeBmpHeader(header, {width, height, imageBytes, 2835, 256});
    // Entry i is grey level i, so a pixel byte is its own brightness: 0 black, 255 white.
    for (uint32_t i = 0; i < bmpPaletteEntries; ++i)
        putBmpPaletteEntry(header, i, uint8_t(i), uint8_t(i), uint8_t(i));
    // The length is passed because the header contains zero bytes, which would end a plain C
    // string early.
    return std::string(reinterpret_cast<const char*>(header), bmpHeaderBytes);
}

// Blackens the last column of each cell: widths 3 and 2 give 255 255 0 255 0. A width of at least
// 1 is required, or the marker would land outside its own cell.
void putMarkerRow(char* row) {
    int x = 0;
    for (const MadeCell& cell : madeStrip.cell) {
        std::memset(row + x, background, size_t(cell.width));
        x += cell.width;
        row[x - 1] = char(marker);
    }
}

void putGlyphRow(char* row, int canvasRow) {
    int x = 0;
    for (const MadeCell& cell : madeStrip.cell)
        for (int column = 0; column < cell.width; ++column)
            row[x++] = char(column < cellSize && cell.ink[canvasRow][column] ? ink : background);
}

} // namespace

InkExtent inkExtent() {
    // Starts beyond both ends, so the first ink found replaces both values and a strip without ink
    // keeps top > bottom.
    InkExtent extent{canvasRows, -1};
    for (const MadeCell& cell : madeStrip.cell)
        for (int row = 0; row < canvasRows; ++row)
            for (int column = 0; column < cellSize; ++column)
                if (cell.ink[row][column]) {
                    if (row < extent.top) extent.top = row;
                    if (row > extent.bottom) extent.bottom = row;
                }
    return extent;
}

int stripHeight(const InkExtent& extent) {
    const int glyphRows = extent.top <= extent.bottom ? extent.bottom - extent.top + 1 : 1;
    return glyphRows + 1;
}

std::string checkStripLimits() {
    for (int i = 0; i < cellCount; ++i) {
        const int width = madeStrip.cell[i].width;
        if (width < narrowCellWidth || width > cellSize)
            return "the glyph of " + byteName(i) + " is " + std::to_string(width) +
                   " pixels wide; a cell holds 1 to " + std::to_string(cellSize);
    }
    const InkExtent extent = inkExtent();
    const int height = stripHeight(extent);
    // With ink in rows 150 to 195, the message says 192 - 150 = 42 above, 196 - 192 = 4 below and
    // 47 rows with the marker row.
    if (height > maxFontHeight)
        return "the glyphs reach from " + std::to_string(canvasBaseline - extent.top) +
               " pixels above the baseline to " +
               std::to_string(extent.bottom + 1 - canvasBaseline) + " below it, " +
               std::to_string(height) + " rows with the marker row; a strip font has at most " +
               std::to_string(maxFontHeight) + " rows";
    return "";
}

std::string stripImage() {
    const int width = imageWidth();
    const InkExtent extent = inkExtent();
    const int height = stripHeight(extent);
    const int stride = int(bmpRowBytes(width));
    std::string out = headers(width, height, uint32_t(stride * height));
    std::string rows(size_t(stride) * size_t(height), '\0'); // padding bytes stay 0
    putMarkerRow(rows.data());
    // Stored bottom first: the row above the marker row is the lowest glyph row.
    for (int stored = 1; stored < height; ++stored) {
        // With top 150, bottom 195 and height 47, stored row 1 is canvas row 195 and stored row 46
        // is row 150. Without ink, the only glyph row comes out as 256, past the canvas, and the
        // test below makes it background.
        const int canvasRow = extent.top + (height - 1 - stored);
        if (canvasRow <= extent.bottom)
            putGlyphRow(rows.data() + stored * stride, canvasRow);
        else
            std::memset(rows.data() + stored * stride, background, size_t(width));
    }
    return out + rows;
}
