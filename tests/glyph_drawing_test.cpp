// Drawing lines of glyphs into the page raster.
#include "test_support.h"

#include "font/strip_font.h"
#include "layout/glyph_drawing.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"

#include <algorithm>

using GlyphDrawing = InTempDir;

namespace {

// The small font of the loader's worked example: a blank 3 wide without ink and "!" 4 wide
// with ink in column 2 of both glyph rows.
void useExampleFont() {
    stripFont.fontHeight = 3;
    stripFont.advanceWidth[32] = 3;
    stripFont.advanceWidth[33] = 4;
    stripFont.glyphCell[1].ink[0][1] = 1;
    stripFont.glyphCell[1].ink[1][1] = 1;
}

long inkCount() {
    return std::count(pageRaster.pixels, pageRaster.pixels + pageBytes, uint8_t(1));
}

void drawAt(int32_t x, int32_t y, const std::string& line) {
    flowState.penX = x;
    flowState.penY = y;
    drawLine(shortString(line));
}

// A font whose every code 32 to 255 is a solid block `width` wide and `rows` glyph rows high.
void useSolidFont(int width, int rows) {
    stripFont.fontHeight = rows + 1;
    for (int code = 32; code < 256; ++code) {
        stripFont.advanceWidth[code] = uint8_t(width);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x)
                stripFont.glyphCell[code - 32].ink[r][x] = 1;
    }
}

} // namespace

TEST_F(GlyphDrawing, WorkedExampleSetsFourPixels) {
    useExampleFont();
    drawAt(100, 200, "!!");
    EXPECT_EQ(flowState.penX, 108);
    EXPECT_EQ(flowState.penY, 200);
    for (uint32_t index : {6460517u, 6457445u, 6460521u, 6457449u})
        EXPECT_EQ(pageRaster.pixels[index], 1) << index;
    EXPECT_EQ(inkCount(), 4);
    drawAt(100, 200, "!!"); // drawing again changes nothing
    EXPECT_EQ(inkCount(), 4);
}

TEST_F(GlyphDrawing, InvisibleBytesOnlyMoveThePenByTheirWidth) {
    useExampleFont();
    const struct {
        std::string line;
        int32_t penAfter;
    } cases[] = {
        {"", 50},
        {"\n\t\r\x01", 50},
        {" ", 53},
        {"\x80\xFF", 50}, // codes without a marker have width 0
    };
    for (const auto& c : cases) {
        drawAt(50, 60, c.line);
        EXPECT_EQ(flowState.penX, c.penAfter) << testing::PrintToString(c.line);
    }
    EXPECT_EQ(inkCount(), 0);
}

TEST_F(GlyphDrawing, FontHeightOfOneDrawsNothingButMovesThePen) {
    useExampleFont();
    stripFont.fontHeight = 1;
    drawAt(0, 0, "!!!");
    EXPECT_EQ(flowState.penX, 12);
    EXPECT_EQ(inkCount(), 0);
}

TEST_F(GlyphDrawing, GlyphsStandEdgeToEdgeFromThePenDown) {
    useSolidFont(3, 2);
    drawAt(10, 20, "ab");
    for (int32_t x = 10; x < 16; ++x) {
        EXPECT_EQ(pageRaster.pixels[rasterIndex(x, 20)], 1) << x;
        EXPECT_EQ(pageRaster.pixels[rasterIndex(x, 21)], 1) << x;
    }
    EXPECT_EQ(inkCount(), 12);
}

TEST_F(GlyphDrawing, InkOutsideThePageIsClipped) {
    useSolidFont(10, 5);
    const struct {
        int32_t x, y;
        long ink;
    } cases[] = {
        {3066, 0, 6 * 5},    // overhangs the right edge
        {0, 2301, 10 * 3},   // overhangs the bottom
        {3070, 2302, 2 * 2}, // both
        {4000, 100, 0},      // wholly right of the page
        {100, 3000, 0},      // wholly below it
    };
    for (const auto& c : cases) {
        std::fill(pageRaster.pixels, pageRaster.pixels + pageBytes, 0);
        drawAt(c.x, c.y, "a");
        EXPECT_EQ(inkCount(), c.ink) << c.x << "," << c.y;
    }
}

TEST_F(GlyphDrawing, CodeTwoFiftyFiveDrawsItsCell) {
    useSolidFont(2, 1);
    drawAt(0, 0, "\xFF");
    EXPECT_EQ(inkCount(), 2);
}
