// A font that comes through the loader is drawn from the ink rows the loader found, with words
// that reach across a glyph's neighbours. These tests hold that path to the plain rule: every
// inked cell pixel inside the page becomes ink, nothing else changes.
#include "test_support.h"

#include "font/strip_font.h"
#include "layout/glyph_drawing.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstring>
#include <vector>

using LoadedFontDrawing = InTempDir;

namespace {

// Widths 1 to 20 and a few wide ones, so that every way of covering a row is taken, with ink
// scattered over the rows: some rows and some glyphs stay blank, some have gaps.
StripFontImage mixedFont(int height) {
    StripFontImage font;
    for (int code = 32; code <= 255; ++code)
        font.widths.push_back(code % 40 == 7 ? 50 : code % 40 == 9 ? 33 : 1 + code % 20);
    font.height = height;
    font.ink = [](int code, int row, int column) {
        if (code == 32 || code % 11 == 0) return false; // blank glyphs
        if (row == 1 + code % 5) return false;          // a blank row inside the glyph
        return (code * 7 + row * 3 + column * 5) % 4 == 0 || column == 1;
    };
    return font;
}

void loadFont(const StripFontImage& font) {
    writeWholeFile("font.mzf", font.file());
    settings.fontFileName = shortString("font.mzf");
    loadStripFont();
}

// The plain rule, pixel by pixel, onto `raster`; gives the pen after the line.
int32_t drawByTheRule(std::vector<uint8_t>& raster, int32_t penX, int32_t penY,
                      const ShortString& line) {
    for (int k = 1; k <= line.length; ++k) {
        const uint8_t code = line.at(k);
        const int width = stripFont.advanceWidth[code];
        for (int r = 1; code >= 32 && r <= stripFont.fontHeight - 1; ++r)
            for (int j = 1; j <= width; ++j) {
                const int32_t x = penX + j - 1;
                const int32_t y = penY + r - 1;
                if (cellOf(code).ink[r - 1][j - 1] != 0 && x < pageWidth && y < pageHeight)
                    raster[rasterIndex(x, y)] = 1;
            }
        penX += width;
    }
    return penX;
}

// Lines that together hold every code, each code beside many different neighbours.
std::vector<ShortString> linesOfEveryCode() {
    std::vector<ShortString> lines;
    for (int start = 0; start < 224; start += 37) {
        ShortString line;
        for (int i = 0; i < 120; ++i)
            line.append(uint8_t(32 + (start + i * 13) % 224));
        line.append(uint8_t(10)); // a width-0 byte among the others
        line.append(uint8_t(32 + start % 224));
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(LoadedFontDrawing, InkRowsHoldAllOfEachCellsInk) {
    loadFont(mixedFont(16));
    ASSERT_TRUE(stripFont.inkRowsFound);
    for (int code = 32; code <= 255; ++code) {
        const CellInkRows rows = stripFont.inkRows[code];
        bool anyInk = false;
        for (int r = 0; r < cellSize; ++r) {
            bool rowInk = false;
            for (int x = 0; x < cellSize; ++x)
                rowInk = rowInk || cellOf(uint8_t(code)).ink[r][x] != 0;
            anyInk = anyInk || rowInk;
            if (rowInk) {
                EXPECT_TRUE(r >= rows.first && r < rows.end) << code << " row " << r;
            }
            if (rows.first < rows.end && (r == rows.first || r + 1 == rows.end)) {
                EXPECT_TRUE(rowInk) << code << " row " << r; // no wider than the ink
            }
        }
        EXPECT_EQ(anyInk, rows.first < rows.end) << code;
    }
    for (int code = 0; code <= 32; ++code) // the codes without a cell, and the blank
        EXPECT_EQ(stripFont.inkRows[code].first, stripFont.inkRows[code].end) << code;
}

TEST_F(LoadedFontDrawing, DrawsEveryPixelThePlainRuleDrawsAndNoOther) {
    const struct {
        int height;
        int32_t x, y;
    } cases[] = {
        {16, 5, 5},      {16, 0, 0},       {16, 2000, 1000},                 // inside the page
        {16, 2900, 300}, {16, 3071, 40},   {16, 3065, 0},    {16, 5000, 40}, // past the right edge
        {16, 700, 2295}, {16, 3000, 2300}, {16, 10, 2303},                   // past the bottom
        {51, 40, 2000},  {2, 100, 100},    {1, 100, 100}, // tall, one row, no row at all
    };
    for (const auto& c : cases) {
        resetRunRecords();
        loadFont(mixedFont(c.height));
        // Ink already on the page must stay: a sprinkle of it, and a line just above.
        for (uint32_t i = 0; i < pageBytes; i += 997)
            pageRaster.pixels[i] = 1;
        std::vector<uint8_t> expected(pageRaster.pixels, pageRaster.pixels + pageBytes);
        int32_t y = c.y;
        for (const ShortString& line : linesOfEveryCode()) {
            const int32_t penAfter = drawByTheRule(expected, c.x, y, line);
            flowState.penX = c.x;
            flowState.penY = y;
            drawLine(line);
            EXPECT_EQ(flowState.penX, penAfter);
            y += 3; // lines that overlap, as a small line spacing makes them
        }
        EXPECT_EQ(std::memcmp(expected.data(), pageRaster.pixels, pageBytes), 0)
            << "font " << c.height << " high, lines from (" << c.x << ", " << c.y << ")";
    }
}
