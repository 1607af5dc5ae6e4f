// Loading strip fonts: widths from the marker row, cells from the glyph rows, row padding, and
// the files that end the run.
#include "test_support.h"

#include "fileio/file_access.h"
#include "font/strip_font.h"
#include "settings/settings_file.h"

#include <sys/stat.h>

using StripFontLoading = InTempDir;
using StripFontLoadingDeathTest = InTempDir;

namespace {

void putField(std::string& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[at + size_t(i)] = char(value >> (8 * i));
}

// A file of a 1078-byte header (only offset, width and height filled in) and the given rows.
std::string rawFont(int32_t width, int32_t height, const std::string& pixelRows,
                    uint32_t offset = 1078) {
    std::string file(1078, '\0');
    putField(file, 10, offset);
    putField(file, 18, uint32_t(width));
    putField(file, 22, uint32_t(height));
    return file + pixelRows;
}

// The worked example: a blank 3 pixels wide and "!" 4 pixels wide, 3 rows with the marker row.
// The padding bytes hold 0, which would be a marker or ink if they were read.
const std::string exampleRows = std::string("\xFF\xFF\x00\xFF\xFF\xFF\x00", 7) + '\0' +
                                std::string("\xFF\xFF\xFF\xFF\x00\xFF\xFF", 7) + '\0' +
                                std::string("\xFF\xFF\xFF\xFF\x00\xFF\xFF", 7) + '\0';

void load(const std::string& file) {
    writeWholeFile("font.mzf", file);
    settings.fontFileName = shortString("font.mzf");
    loadStripFont();
}

std::string cellRow(uint8_t code, int row, int width) {
    std::string out;
    for (int x = 0; x < width; ++x)
        out += char('0' + cellOf(code).ink[row - 1][x]);
    return out;
}

int sumOfWidths() {
    int total = 0;
    for (int code = 0; code < 256; ++code)
        total += stripFont.advanceWidth[code];
    return total;
}

} // namespace

TEST_F(StripFontLoading, WorkedExampleLoadsWithAndWithoutTheLastPadding) {
    for (size_t cut : {0, 1}) {
        resetRunRecords();
        load(rawFont(7, 3, exampleRows.substr(0, exampleRows.size() - cut)));
        EXPECT_EQ(stripFont.fontHeight, 3);
        EXPECT_EQ(stripFont.advanceWidth[32], 3);
        EXPECT_EQ(stripFont.advanceWidth[33], 4);
        EXPECT_EQ(sumOfWidths(), 7);
        for (int row : {1, 2}) {
            EXPECT_EQ(cellRow(32, row, 3), "000");
            EXPECT_EQ(cellRow(33, row, 4), "0100");
        }
        EXPECT_EQ(cellRow(33, 3, 4), "0000"); // the marker row is no cell row
        EXPECT_FALSE(sharedBlockFile.isOpen);
    }
}

TEST_F(StripFontLoadingDeathTest, WorkedExampleOneByteShortIsAShortRead) {
    const std::string file = rawFont(7, 3, exampleRows.substr(0, exampleRows.size() - 2));
    EXPECT_EXIT(load(file), testing::ExitedWithCode(4),
                "RunError #100 at [0-9A-F]{8}\r\ncannot read font file \"font.mzf\": the file "
                "ends early");
}

TEST_F(StripFontLoading, RowPaddingFollowsTheImageWidth) {
    // One cell as wide as the image, inked in its last column in the top row only: a wrong
    // padding would shift that ink or read it from the wrong row.
    for (int width : {4, 5, 6, 7, 8}) {
        resetRunRecords();
        StripFontImage font;
        font.widths = {width};
        font.height = 4;
        font.ink = [width](int, int row, int column) { return row == 1 && column == width; };
        load(font.file());
        EXPECT_EQ(stripFont.advanceWidth[32], width);
        EXPECT_EQ(cellRow(32, 1, width), std::string(size_t(width - 1), '0') + "1") << width;
        EXPECT_EQ(cellRow(32, 2, width), std::string(size_t(width), '0')) << width;
        EXPECT_EQ(cellRow(32, 3, width), std::string(size_t(width), '0')) << width;
    }
}

TEST_F(StripFontLoading, MarkerRowGivesTheWidths) {
    const struct {
        std::string markerRow;
        std::vector<int> widths; // for codes 32 onwards; every later code has width 0
    } cases[] = {
        {std::string("\x00\x00\xFF\x00", 4), {1, 1, 2}}, // adjacent markers
        {std::string("\x01\x80\xFE\x00", 4), {4}},       // only 0 marks
        {std::string("\xFF\x00\xFF\xFF", 4), {2}},       // trailing pixels dropped
        {std::string("\xFF\xFF\xFF\xFF", 4), {}},        // no marker at all
    };
    for (const auto& c : cases) {
        resetRunRecords();
        load(rawFont(4, 1, c.markerRow));
        for (int code = 0; code < 256; ++code) {
            const int expected =
                code >= 32 && code - 32 < int(c.widths.size()) ? c.widths[size_t(code - 32)] : 0;
            EXPECT_EQ(stripFont.advanceWidth[code], expected) << "code " << code;
        }
    }
}

TEST_F(StripFontLoading, InkIsEverythingButWhite) {
    // In glyph rows 0 is ink, as is any value but 255.
    std::string rows = std::string("\xFF\xFF\xFF\x00", 4) + std::string("\x00\x7F\xFF\xFE", 4);
    load(rawFont(4, 2, rows));
    EXPECT_EQ(cellRow(32, 1, 4), "1101");
}

TEST_F(StripFontLoading, CodeTwoFiftyFiveHasACellWhenThereIsA224thMarker) {
    StripFontImage font = uniformStripFont(2, 4);
    font.widths.push_back(3); // code 255
    font.ink = [](int code, int row, int column) { return code == 255 && row == 2 && column == 3; };
    load(font.file());
    EXPECT_EQ(stripFont.advanceWidth[254], 2);
    EXPECT_EQ(stripFont.advanceWidth[255], 3);
    EXPECT_EQ(cellRow(255, 2, 3), "001");
    EXPECT_EQ(cellRow(255, 1, 3), "000");
    EXPECT_EQ(cellRow(254, 2, 2), "00");
}

TEST_F(StripFontLoading, MarkersAfterThe224thAreIgnored) {
    StripFontImage font = uniformStripFont(1, 1);
    font.widths.resize(230, 1);
    load(font.file());
    EXPECT_EQ(stripFont.advanceWidth[255], 1);
    EXPECT_EQ(sumOfWidths(), 224);
}

TEST_F(StripFontLoading, DegenerateSizesReadOnlyWhatTheyMust) {
    // Height 1: the marker row alone, nothing after it needs to exist.
    load(rawFont(4, 1, std::string("\xFF\x00\xFF\x00", 4)));
    EXPECT_EQ(stripFont.advanceWidth[33], 2);
    EXPECT_EQ(cellRow(32, 1, 2), "00");
    // Height 0 or below (a top-down image): the first stored row still is the marker row.
    resetRunRecords();
    load(rawFont(4, -3, std::string("\x00\xFF\xFF\x00", 4)));
    EXPECT_EQ(stripFont.fontHeight, -3);
    EXPECT_EQ(stripFont.advanceWidth[33], 3);
    // Width 0 or below: no pixel at all is read.
    for (int32_t width : {0, -5}) {
        resetRunRecords();
        load(rawFont(width, 3, ""));
        EXPECT_EQ(sumOfWidths(), 0);
    }
}

TEST_F(StripFontLoading, PixelOffsetIntoTheHeaderIsFollowed) {
    std::string file = rawFont(4, 1, "", 30);
    file[30] = char(0xFF); // the "pixels" at 30 are the header's own bytes
    file[31] = char(0xFF);
    file[32] = char(0xFF);
    file[33] = 0;
    load(file);
    EXPECT_EQ(stripFont.advanceWidth[32], 4);
}

TEST_F(StripFontLoading, ReadOnlyFontLoads) {
    writeWholeFile("font.mzf", rawFont(7, 3, exampleRows));
    chmod("font.mzf", 0444);
    settings.fontFileName = shortString("font.mzf");
    loadStripFont();
    EXPECT_EQ(stripFont.advanceWidth[33], 4);
}

TEST_F(StripFontLoadingDeathTest, BadFontsEndTheRun) {
    StripFontImage tooWide;
    tooWide.widths = {3, 51};
    StripFontImage wraps; // wider than a byte can count
    wraps.widths = {300};
    StripFontImage widest;
    widest.widths = {50};
    widest.height = 51;
    StripFontImage tooHigh = widest;
    tooHigh.height = 52;
    const struct {
        std::string file;
        const char* report;
    } cases[] = {
        {std::string(20, '\0'), "RunError #100 at"},          // header cut short
        {rawFont(4, 3, "", 0x80000000u), "RunError #156 at"}, // offset past 2^31
        {tooWide.file(), "RunError #108 at [0-9A-F]{8}\r\nfont file \"font.mzf\": a glyph may be "
                         "at most 50 pixels wide \\(it has 51\\)"},
        {wraps.file(), "RunError #108 .*\\(it has 300\\)"},
        {tooHigh.file(), "RunError #108 at [0-9A-F]{8}\r\nfont file \"font.mzf\": a font may be at "
                         "most 51 pixels high"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(load(c.file), testing::ExitedWithCode(4), c.report);
    load(widest.file()); // the largest font that fits a cell loads
    EXPECT_EQ(stripFont.advanceWidth[32], 50);
    settings.fontFileName = shortString("missing.mzf");
    EXPECT_EXIT(loadStripFont(), testing::ExitedWithCode(4), "RunError #2 at");
}
