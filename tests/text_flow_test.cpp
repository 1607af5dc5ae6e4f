// The text flow: lines, breaks, paragraphs, columns and pages.
//
// The tests use a font in which a glyph shows its own code: glyph row r (1 to 8) has ink in
// column 1 when bit r - 1 of the code is set, and row 9 is inked in column 1 for every drawn
// glyph, so that the lines can be read back from the raster, blanks included.
#include "test_support.h"

#include "output/bmp_page.h"

#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using TextFlow = InTempDir;
using TextFlowDeathTest = InTempDir;

namespace {

constexpr int glyphRows = codeFontGlyphRows;

// Column 1 from x = 0, `width` pixels wide, lines 10 apart from y = 0; the others far right.
void useOneColumn(int32_t width, uint16_t bottom = 2294) {
    useDefaultSettings();
    settings.lineSpacing = 10;
    settings.textTop = 0;
    settings.textBottom = bottom;
    settings.columnLeft[0] = 0;
    settings.columnRight[0] = uint16_t(width - 1);
}

bool inked(int32_t x, int32_t y) {
    return x < pageWidth && y < pageHeight && pageRaster.pixels[rasterIndex(x, y)] == 1;
}

std::string readLineAt(int32_t x, int32_t y) {
    std::string line;
    while (inked(x, y + 8)) {
        int code = 0;
        for (int bit = 0; bit < 8; ++bit)
            code |= inked(x, y + bit) << bit;
        line += char(code);
        if (stripFont.advanceWidth[code] == 0) break;
        x += stripFont.advanceWidth[code];
    }
    return line;
}

// The lines of a column as drawn, from textTop down, with trailing empty lines dropped.
std::vector<std::string> columnLines(int column) {
    std::vector<std::string> lines;
    const int32_t spacing = settings.lineSpacing == 0 ? 10 : settings.lineSpacing;
    for (int32_t y = settings.textTop; y + glyphRows <= pageHeight; y += spacing)
        lines.push_back(readLineAt(settings.columnLeft[column - 1], y));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Puts the ink of a written page file into the raster, where the lines are read from.
bool showPageFile(const std::string& path) {
    const RgbPage page = readPage(path);
    if (page.rgb.empty()) return false;
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x)
            pageRaster.pixels[rasterIndex(x, y)] = page.dark(x, y);
    return true;
}

void flow(const std::string& text) {
    flowWithoutThreads(text);
}

} // namespace

TEST_F(TextFlow, LinesBreakAfterTheLastBlankAndParagraphsIndent) {
    std::string tabs(300, '\t');
    const struct {
        int32_t width;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {110, "The quick brown fox", {"  The ", "quick ", "brown fox"}},
        {50, "abcdefgh", {"  ", "abcde", "fgh"}}, // a word wider than the column is cut
        {110, "Ab\rCd", {"  Ab", "  Cd"}},
        {110, "Ab\r\nCd", {"  Ab", "  Cd"}}, // the LF stands invisible after the indent
        {110, "Ab\nCd", {"  AbCd"}},         // LF alone ends nothing
        {110, "Ab\r\rCd", {"  Ab", "  ", "  Cd"}},
        {110, "Ab\r", {"  Ab", "  "}}, // the final CR's indent is drawn one line lower
        {50, "abcde fghijk", {"  ", "abcde", " fghi", "jk"}}, // a blank in position 1 is no break
        // The last byte does not fit: it is carried, never dropped.
        {110, "abcdefghij", {"  ", "abcdefghij"}},
        {110, "abcdefg hij", {"  abcdefg ", "hij"}},
        // At 255 bytes a line closes as if full; the x after 300 tabs still shows.
        {110, tabs + "x\rY", {"  ", "", "x", "  Y"}},
        // A column of width 0 or less holds one byte a line.
        {0, "abc", {"  ", "a", "b", "c"}},
        {-5, "ab", {"  ", "a", "b"}},
    };
    for (const auto& c : cases) {
        resetRunRecords();
        useCodeFont(10);
        useOneColumn(c.width);
        if (c.width <= 0)
            settings.columnRight[0] = 0, settings.columnLeft[0] = uint16_t(1 - c.width);
        flow(c.text);
        EXPECT_EQ(columnLines(1), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(flowState.pageNumber, 1);
    }
}

TEST_F(TextFlow, CarriedByteSkipsTheWidthTest) {
    useCodeFont(10);
    stripFont.advanceWidth['M'] = 50;
    useOneColumn(100);
    flow("a bbbbbbMcd");
    EXPECT_EQ(columnLines(1), (std::vector<std::string>{"  a ", "bbbbbbM", "cd"}));
}

TEST_F(TextFlow, FinalIndentIsDrawnBelowTheBottom) {
    useCodeFont(10);
    useOneColumn(110, 9); // room for one line only
    flow("Ab\r");
    EXPECT_EQ(readLineAt(0, 0), "  Ab");
    EXPECT_EQ(readLineAt(0, 10), "  ");
    EXPECT_EQ(flowState.column, 1);
}

TEST_F(TextFlow, ColumnsFillInTurnAndPagesFollow) {
    // One line a column: eight lines a page.
    useCodeFont(10);
    useOneColumn(110, 9);
    for (int c = 1; c < 8; ++c)
        settings.columnRight[c] = uint16_t(settings.columnLeft[c] + 109);
    std::string text;
    for (int line = 0; line < 9; ++line)
        text += char('a' + line) + std::string("\r");
    flow(text);
    EXPECT_EQ(flowState.pageNumber, 2);
    EXPECT_EQ(flowState.column, 1);
    EXPECT_EQ(columnLines(1), (std::vector<std::string>{"  i", "  "})); // the final CR's indent
    ASSERT_TRUE(showPageFile(directory + "/100_PANA/P1000001.bmp"));
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(columnLines(c), std::vector<std::string>{std::string("  ") + char('a' + c - 1)})
            << c;
}

TEST_F(TextFlow, LastByteThatDoesNotFitGoesToANewPage) {
    useCodeFont(10);
    useOneColumn(30, 9);
    for (int c = 1; c < 8; ++c)
        settings.columnRight[c] = uint16_t(settings.columnLeft[c] + 29);
    flow("abcdefghijklmnopqrstuv");
    EXPECT_EQ(flowState.pageNumber, 2);
    EXPECT_EQ(columnLines(1), std::vector<std::string>{"v"});
    ASSERT_TRUE(showPageFile(directory + "/100_PANA/P1000001.bmp"));
    EXPECT_EQ(columnLines(1), std::vector<std::string>{"  "});
    EXPECT_EQ(columnLines(8), std::vector<std::string>{"stu"});
}

TEST_F(TextFlow, ZeroLineSpacingDrawsEveryLineOverTheFirst) {
    useCodeFont(10);
    useOneColumn(30);
    settings.lineSpacing = 0;
    flow("aaaa aaaa aaaa aaaa\rbbbb");
    EXPECT_EQ(flowState.pageNumber, 1);
    EXPECT_EQ(flowState.column, 1);
    EXPECT_EQ(flowState.penY, 0);
    // Every line lies on the first: the glyphs at x = 0 add up to the codes of the lines that
    // begin with the indent, with "a" and with "b" (0x20 | 0x61 | 0x62), and nothing is drawn
    // below the first line's rows.
    int code = 0;
    for (int bit = 0; bit < 8; ++bit)
        code |= inked(0, bit) << bit;
    EXPECT_EQ(code, 0x20 | 0x61 | 0x62);
    EXPECT_TRUE(inked(0, 8));
    long below = 0;
    for (int32_t y = glyphRows; y < pageHeight; ++y)
        for (int32_t x = 0; x < pageWidth; ++x)
            below += inked(x, y);
    EXPECT_EQ(below, 0);
}

TEST_F(TextFlow, DefaultColumnHoldsOneHundredFiftyTwoLines) {
    // A 16-pixel font: penY runs 5, 20, ... 2270; 2285 fails. A text of exactly one page of
    // one-line paragraphs ends without a page change; one line more makes a second page.
    for (int extra : {0, 1}) {
        resetRunRecords();
        useCodeFont(10);
        stripFont.fontHeight = 16;
        useDefaultSettings();
        std::string text;
        for (int line = 0; line < 152 * 8 + extra; ++line)
            text += "a\r";
        flow(text);
        EXPECT_EQ(flowState.pageNumber, 1 + extra);
        EXPECT_EQ(flowState.column, extra ? 1 : 8);
        EXPECT_EQ(flowState.penY, extra ? 20 : 2285);
    }
}

TEST_F(TextFlow, FontOfTheLowestHeightFlowsWithoutInk) {
    // A top-down font image reads as a height far below zero: every line fits and none shows.
    useCodeFont(10);
    stripFont.fontHeight = INT32_MIN;
    useOneColumn(110);
    flow("The quick brown fox\rjumps");
    EXPECT_EQ(std::count(pageRaster.pixels, pageRaster.pixels + pageBytes, uint8_t(1)), 0);
    EXPECT_EQ(flowState.penY, 40);
    EXPECT_EQ(flowState.pageNumber, 1);
    // So many lines that the pen would pass the largest y: it stops there instead.
    resetRunRecords();
    useCodeFont(10);
    stripFont.fontHeight = INT32_MIN;
    useOneColumn(110);
    settings.lineSpacing = 65535;
    flow(std::string(40000, '\r'));
    EXPECT_EQ(flowState.penY, INT32_MAX);
    EXPECT_EQ(flowState.pageNumber, 1);
}

TEST_F(TextFlow, EmptyTextDrawsNothing) {
    useCodeFont(10);
    useOneColumn(110);
    flow("");
    EXPECT_EQ(std::count(pageRaster.pixels, pageRaster.pixels + pageBytes, uint8_t(1)), 0);
    EXPECT_EQ(flowState.pageNumber, 1);
}

TEST_F(TextFlowDeathTest, NoRoomForALineEndsTheRun) {
    useCodeFont(10); // 10 rows with the marker row
    useOneColumn(110, 8);
    EXPECT_EXIT(requireRoomForALine(), testing::ExitedWithCode(4),
                "RunError #107 at [0-9A-F]{8}\r\nno line fits between textTop 0 and textBottom 8 "
                "with a font 10 pixels high");
    settings.textBottom = 9;
    requireRoomForALine(); // exactly one line fits
}

TEST_F(TextFlow, ColumnsPerPageLimitsTheColumnsFilledBeforeThePageTurns) {
    for (int columns : {1, 4, 8}) {
        SCOPED_TRACE(std::to_string(columns) + " columns a page");
        resetRunRecords();
        useCodeFont(10);
        useOneColumn(110, 9); // one line a column
        for (int c = 1; c < 8; ++c)
            settings.columnRight[c] = uint16_t(settings.columnLeft[c] + 109);
        settings.columnsPerPage = uint8_t(columns);
        // Two full pages and one line on the third.
        std::string text;
        for (int line = 0; line < 2 * columns + 1; ++line)
            text += char('a' + line) + std::string("\r");
        const std::string folder = directory + "/run" + std::to_string(columns);
        mkdir(folder.c_str(), 0777);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        flow(text);
        EXPECT_EQ(flowState.pageNumber, 3);
        EXPECT_EQ(columnLines(1),
                  (std::vector<std::string>{std::string("  ") + char('a' + 2 * columns),
                                            "  "})); // and the final CR's indent;
        for (int page = 1; page <= 2; ++page) {
            ASSERT_TRUE(showPageFile(folder + "/100_PANA/P100000" + std::to_string(page) + ".bmp"));
            for (int c = 1; c <= 8; ++c) {
                const std::vector<std::string> expected =
                    c <= columns
                        ? std::vector<std::string>{std::string("  ") +
                                                   char('a' + (page - 1) * columns + c - 1)}
                        : std::vector<std::string>{};
                EXPECT_EQ(columnLines(c), expected) << "page " << page << ", column " << c;
            }
        }
    }
}
