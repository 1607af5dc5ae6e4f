// The real converter, run in a fresh directory with no arguments; what it leaves behind is
// checked byte for byte.
#include "test_support.h"

#include "output/bmp_page.h"

#include <sys/stat.h>

namespace {

// Every glyph a block `width` wide and 15 rows high, but the blank, which is empty.
std::string blockFont(int width = 7) {
    return uniformStripFont(width, 16).file();
}

void putField(std::string& file, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        file[at + size_t(i)] = char(value >> (8 * i));
}

// A page file built here from the format alone, with the given ink rectangles.
struct Rectangle {
    int x, y, width, height;
};
std::string expectedPage(const std::vector<Rectangle>& ink, const uint8_t background[3],
                         const uint8_t text[3]) {
    std::string file(bmpPageFileBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    putField(file, 2, uint32_t(bmpPageFileBytes), 4);
    putField(file, 10, uint32_t(bmpPixelsAt), 4);
    putField(file, 14, 40, 4);
    putField(file, 18, uint32_t(pageWidth), 4);
    putField(file, 22, uint32_t(pageHeight), 4);
    putField(file, 26, 1, 2);
    putField(file, 28, 8, 2);
    putField(file, 34, uint32_t(bmpPageFileBytes - bmpPixelsAt), 4);
    for (int i = 0; i < 3; ++i) {
        file[size_t(54 + i)] = char(background[i]);
        file[size_t(58 + i)] = char(text[i]);
    }
    for (const Rectangle& r : ink)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                file[bmpPixelAt(x, y)] = 1;
    return file;
}

const uint8_t white[3] = {255, 255, 255};
const uint8_t black[3] = {0, 0, 0};

void expectReport(const RunResult& result, const std::string& fragment) {
    EXPECT_EQ(result.exitCode, 4);
    if (reportGoesToStandardError()) {
        EXPECT_NE(result.standardError.find(fragment), std::string::npos) << result.standardError;
    }
}

} // namespace

using EndToEnd = InTempDir;

TEST_F(EndToEnd, FirstRunWritesTheSettingsAndOneBlankPage) {
    writeWholeFile("TimesNewRoman13.mzf", blockFont());
    writeWholeFile("text.txt", "");
    const RunResult result = runConverter(directory);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(readWholeFile("veltrana.ini"), joinLines(defaultSettingsLines()));
    EXPECT_EQ(listDirectory(directory), (std::vector<std::string>{"100_PANA", "TimesNewRoman13.mzf",
                                                                  "text.txt", "veltrana.ini"}));
    EXPECT_EQ(listDirectory("100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    EXPECT_TRUE(readWholeFile("100_PANA/P1000001.bmp") == expectedPage({}, white, black));
}

TEST_F(EndToEnd, ShortTextIsDrawnExactly) {
    writeWholeFile("TimesNewRoman13.mzf", blockFont());
    writeWholeFile("text.txt", "ab\r\nc");
    std::vector<std::string> lines = defaultSettingsLines();
    lines[5] = "10", lines[6] = "20", lines[7] = "30";     // background
    lines[9] = "200", lines[10] = "100", lines[11] = "50"; // text
    writeWholeFile("veltrana.ini", joinLines(lines));
    const RunResult result = runConverter(directory);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // "  ab" on the first line: the indent is 14 pixels; "  " LF "c" on the second.
    const uint8_t background[3] = {10, 20, 30};
    const uint8_t text[3] = {200, 100, 50};
    const std::string expected = expectedPage({{19, 5, 14, 15}, {19, 20, 7, 15}}, background, text);
    EXPECT_TRUE(readWholeFile("100_PANA/P1000001.bmp") == expected);
}

TEST_F(EndToEnd, LongTextFillsNumberedPagesInOneFolder) {
    // 3000 one-line paragraphs at 152 lines a column and 8 columns a page: three pages.
    writeWholeFile("TimesNewRoman13.mzf", blockFont());
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of the text\r\n";
    writeWholeFile("text.txt", text);
    const RunResult result = runConverter(directory);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(listDirectory("100_PANA"),
              (std::vector<std::string>{"P1000001.bmp", "P1000002.bmp", "P1000003.bmp"}));
    for (const char* name : {"P1000001.bmp", "P1000002.bmp", "P1000003.bmp"}) {
        const std::string page = readWholeFile(std::string("100_PANA/") + name);
        ASSERT_EQ(page.size(), bmpPageFileBytes) << name;
        long inside = 0, outside = 0;
        countInkOfDefaultTextArea(decodeBmp(page), inside, outside);
        EXPECT_GT(inside, 0) << name;
        EXPECT_EQ(outside, 0) << name;
    }
    // The second run takes the next folder and leaves the first one as it was.
    const std::string firstPage = readWholeFile("100_PANA/P1000001.bmp");
    ASSERT_EQ(runConverter(directory).exitCode, 0);
    EXPECT_EQ(listDirectory("101_PANA").size(), 3u);
    EXPECT_TRUE(readWholeFile("100_PANA/P1000001.bmp") == firstPage);
}

TEST_F(EndToEnd, FailuresEndTheRunBeforeAnyPage) {
    const struct {
        const char* what;
        bool font;
        bool text;
        std::string settingsLine4; // empty: the default settings file is written
        const char* report;
    } cases[] = {
        {"missing font", false, true, "", "RunError #2 at "},
        {"missing text", true, false, "", "cannot open text file \"text.txt\": file not found in "},
        {"bad setting", true, true, "15 ", "RunError #106 at "},
    };
    for (const auto& c : cases) {
        const std::string dir = directory + "/" + c.what;
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        if (c.font) writeWholeFile(dir + "/TimesNewRoman13.mzf", blockFont());
        if (c.text) writeWholeFile(dir + "/text.txt", "some text");
        if (!c.settingsLine4.empty()) {
            std::vector<std::string> lines = defaultSettingsLines();
            lines[3] = c.settingsLine4;
            writeWholeFile(dir + "/veltrana.ini", joinLines(lines));
        }
        const RunResult result = runConverter(dir);
        SCOPED_TRACE(c.what);
        const std::string report = c.report;
        expectReport(result, report.ends_with(" in ") ? report + dir + "\r\n" : report);
        EXPECT_FALSE(pathExists(dir + "/100_PANA"));
        EXPECT_TRUE(pathExists(dir + "/veltrana.ini"));
    }
}

TEST_F(EndToEnd, FoldersWhereFilesShouldBeAreAccessDenied) {
    for (const char* name : {"veltrana.ini", "text.txt", "TimesNewRoman13.mzf"}) {
        const std::string dir = directory + "/" + name + ".case";
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        writeWholeFile(dir + "/TimesNewRoman13.mzf", blockFont());
        writeWholeFile(dir + "/text.txt", "some text");
        remove((dir + "/" + name).c_str());
        ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0777), 0);
        SCOPED_TRACE(name);
        expectReport(runConverter(dir), "RunError #5 at ");
        EXPECT_FALSE(pathExists(dir + "/100_PANA"));
    }
}

TEST_F(EndToEnd, SettingsOutsideThePageAreClippedNotFatal) {
    writeWholeFile("TimesNewRoman13.mzf", blockFont(20));
    std::vector<std::string> lines = defaultSettingsLines();
    lines[15] = "2400"; // textBottom below the page
    lines[24] = "3060"; // column 8 starts 12 pixels before the right edge...
    lines[33] = "9000"; // ...and reaches far past it
    writeWholeFile("veltrana.ini", joinLines(lines));
    // Three words a line in columns 1 to 7, 159 lines a column; column 8 takes the rest.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "word ";
    writeWholeFile("text.txt", text);
    const RunResult result = runConverter(directory);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_EQ(listDirectory("100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    const RgbPage page = readPage("100_PANA/P1000001.bmp");
    ASSERT_FALSE(page.rgb.empty());
    // Column 8's first glyph, 20 pixels wide from x = 3060, is cut at the right edge, x = 3071.
    for (int y = 5; y < 20; ++y)
        for (int x = 3060; x < pageWidth; ++x)
            EXPECT_TRUE(page.dark(x, y)) << x << ", " << y;
    // Column 1's line at y = 2300 is cut at the bottom row; the lines below it are not drawn.
    for (int y = 2300; y < pageHeight; ++y)
        for (int x = 5; x < 25; ++x)
            EXPECT_TRUE(page.dark(x, y)) << x << ", " << y;
    // Nothing that was cut comes back elsewhere: not at the left edge (the next row, for a
    // glyph past the right edge) and not in the top rows (for rows past the bottom).
    long stray = 0;
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x)
            stray += (x < 5 || y < 5) && page.dark(x, y);
    EXPECT_EQ(stray, 0);
}

TEST_F(EndToEnd, NoRoomForALineIsAnError) {
    writeWholeFile("TimesNewRoman13.mzf", blockFont());
    writeWholeFile("text.txt", "text");
    std::vector<std::string> lines = defaultSettingsLines();
    lines[13] = "100"; // textTop
    lines[15] = "110"; // textBottom: 100 + 16 - 1 > 110
    writeWholeFile("veltrana.ini", joinLines(lines));
    expectReport(runConverter(directory), "RunError #107 at ");
    EXPECT_FALSE(pathExists("100_PANA"));
}
