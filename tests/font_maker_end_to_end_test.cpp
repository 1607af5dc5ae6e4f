// The real font maker, run on a TrueType font of this machine: what it writes loads with the
// converter, makes pages whose ink stays in the columns, and bad input leaves no file.
#include "test_support.h"

#include "output/bmp_page.h"

#include "font/strip_font.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using MakerResult = ProgramResult;

MakerResult runFontMaker(const std::string& directory, const std::vector<std::string>& args) {
    return runProgram(directory, VELTRANA_FONT_BINARY, args);
}

// Tried in this order. A path listed here also switches on exact checks: 15 glyph rows at the
// default size, and no Arabic letters. A font added to the list must meet both, or those tests
// fail for it.
const char* const knownSerifFonts[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
};

// Compares the path's text, not the file behind it, so a listed font reached by another path
// counts as unknown and gets only the looser checks.
bool isKnownSerifFont(const std::string& path) {
    for (const char* known : knownSerifFonts)
        if (path == known) return true;
    return false;
}

// The known paths win over the system's own choice, so the exact checks run wherever one of those
// fonts is installed. The result is empty when there is no font, and the caller has to test for
// that.
std::string serifFontPath() {
    for (const char* path : knownSerifFonts)
        if (pathExists(path)) return path;
    std::string found;
    // The format has no newline in it, so the line read is the path as it stands and needs no
    // trimming. Without fc-match the shell's complaint is discarded, nothing is read and found
    // stays empty.
    if (FILE* query = popen("fc-match -f '%{file}' serif 2>/dev/null", "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, query) != nullptr) found = line;
        pclose(query);
    }
    return !found.empty() && pathExists(found) ? found : "";
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would run on with an empty path. It declares its argument as
// a variable of the test, so it has to be a statement of its own in the test's body.
#define REQUIRE_SERIF_FONT(path)                                                                   \
    const std::string path = serifFontPath();                                                      \
    if (path.empty())                                                                              \
    GTEST_SKIP() << "no serif TrueType font here (fonts-liberation or fonts-dejavu-core gives "    \
                    "one)"

// Loads into the test's own process through the converter's loader. The ink helpers below read the
// shared stripFont, so they describe whichever font was loaded last; a test that makes a new font
// must load it again before measuring.
void loadFont(const std::string& name) {
    resetRunRecords();
    settings.fontFileName = shortString(name);
    loadStripFont();
}

// The first and last glyph rows (1-based) in which a cell has ink; 0, 0 when it has none.
struct InkRows {
    // Rows count from 1, which leaves 0 free to mean that no ink has been met.
    int top = 0;
    int bottom = 0;
};

// The last row of fontHeight is the marker row, so the scan ends one short of it. Going downwards,
// the first inked row sets top and every inked row moves bottom: ink in rows 3, 4 and 7 gives 3
// and 7, with the gap not shown.
InkRows inkRowsOf(uint8_t code) {
    InkRows rows;
    for (int row = 1; row < stripFont.fontHeight; ++row)
        for (int x = 0; x < stripFont.advanceWidth[code]; ++x)
            if (cellOf(code).ink[row - 1][x]) {
                if (rows.top == 0) rows.top = row;
                rows.bottom = row;
            }
    return rows;
}

// The code is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
bool rowHasInk(int row) {
    for (int code = 32; code <= 255; ++code)
        for (int x = 0; x < stripFont.advanceWidth[code]; ++x)
            if (cellOf(uint8_t(code)).ink[row - 1][x]) return true;
    return false;
}

// A column of the cell inked in every row from `from` to `to`: the stem of an "I".
bool hasFullColumn(uint8_t code, int from, int to) {
    // One column has to hold all the rows by itself; a slanted or broken stroke, whose ink moves
    // between columns, does not count. Rows start at 1: the 0, 0 of an empty cell would read
    // ink[-1], so callers first assert that top is above 0.
    for (int x = 0; x < stripFont.advanceWidth[code]; ++x) {
        bool full = true;
        for (int row = from; row <= to; ++row)
            full = full && cellOf(code).ink[row - 1][x];
        if (full) return true;
    }
    return false;
}

void expectOneLineReport(const MakerResult& result, const std::string& fragment) {
    EXPECT_EQ(result.exitCode, 2);
    // rfind from position 0 can match only at the very start, so this is a test of the prefix.
    EXPECT_EQ(result.standardError.rfind("veltrana-font: ", 0), 0u) << result.standardError;
    EXPECT_NE(result.standardError.find(fragment), std::string::npos) << result.standardError;
    // On empty text, size() - 1 wraps round to npos, which is also what find returns when there is
    // no newline, so the check below would pass. The assertion leaves only this helper; the
    // calling test goes on.
    ASSERT_FALSE(result.standardError.empty());
    EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1)
        << result.standardError;
}

} // namespace

using FontMaker = InTempDir;

TEST_F(FontMaker, DefaultFontLoadsWithTheConverter) {
    REQUIRE_SERIF_FONT(font);
    const MakerResult made = runFontMaker(directory, {font});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    EXPECT_EQ(made.standardError, "");
    // The whole directory is compared, so a temporary file left behind fails the test as well as a
    // wrong default name.
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{"TimesNewRoman13.mzf"});
    loadFont("TimesNewRoman13.mzf");

    // A serif font at 13 pixels, in Windows-1251: 15 glyph rows and the marker row.
    if (isKnownSerifFont(font)) {
        EXPECT_EQ(stripFont.fontHeight, 16) << font;
    }
    // For a serif font that is not in the known list only this range is required.
    ASSERT_GE(stripFont.fontHeight, 12);
    ASSERT_LE(stripFont.fontHeight, 20);
    for (int code = 32; code <= 255; ++code) {
        EXPECT_GE(stripFont.advanceWidth[code], 1) << code;
        EXPECT_LE(stripFont.advanceWidth[code], 20) << code;
    }
    // The glyph rows reach exactly from the highest ink to the lowest.
    EXPECT_TRUE(rowHasInk(1));
    // Row fontHeight - 1 is the last glyph row; the marker row under it is not looked at.
    EXPECT_TRUE(rowHasInk(stripFont.fontHeight - 1));
    EXPECT_EQ(inkRowsOf(' ').top, 0);
    // 0x98 is no character in Windows-1251: a narrow empty cell.
    EXPECT_EQ(stripFont.advanceWidth[0x98], 1);
    EXPECT_EQ(inkRowsOf(0x98).top, 0);

    // "I" is a stem from the cap height down to the baseline, which all letters share, with
    // descenders below it and lower case starting lower.
    const InkRows capitalI = inkRowsOf('I');
    ASSERT_GT(capitalI.top, 0);
    EXPECT_GE(capitalI.bottom - capitalI.top + 1, 8);
    EXPECT_TRUE(hasFullColumn('I', capitalI.top, capitalI.bottom));
    // The Latin letters are cast to int because the list needs a single element type and the
    // Cyrillic ones are given as Windows-1251 byte values.
    for (int sameBaseline : {int('H'), int('x'), int('E'), 0xC8 /* И */, 0xEE /* о */})
        EXPECT_EQ(inkRowsOf(uint8_t(sameBaseline)).bottom, capitalI.bottom) << sameBaseline;
    // Row numbers grow downwards, so a larger top means a letter that starts lower.
    EXPECT_GT(inkRowsOf('x').top, capitalI.top);
    for (int descender : {int('p'), int('g'), 0xF0 /* р */, 0xD9 /* Щ */})
        EXPECT_GT(inkRowsOf(uint8_t(descender)).bottom, capitalI.bottom) << descender;
}

TEST_F(FontMaker, EveryRenderModeInksTheGlyphs) {
    REQUIRE_SERIF_FONT(font);
    // Each mode writes f.mzf over the one before, and loadFont then replaces the font in memory,
    // so the checks see this mode's glyphs.
    for (const char* mode : {"mono", "mono-autohint", "light", "gray"}) {
        SCOPED_TRACE(mode);
        const MakerResult made = runFontMaker(directory, {"--render", mode, "-o", "f.mzf", font});
        ASSERT_EQ(made.exitCode, 0) << made.standardError;
        loadFont("f.mzf");
        EXPECT_GE(stripFont.fontHeight, 12);
        EXPECT_LE(stripFont.fontHeight, 20);
        const InkRows capitalI = inkRowsOf('I');
        ASSERT_GT(capitalI.top, 0);
        EXPECT_TRUE(hasFullColumn('I', capitalI.top, capitalI.bottom));
    }
}

TEST_F(FontMaker, CharactersTheFontLacksGetItsReplacementGlyph) {
    REQUIRE_SERIF_FONT(font);
    if (!isKnownSerifFont(font)) GTEST_SKIP() << font << " may have Arabic letters";
    // Liberation Serif and DejaVu Serif have no Arabic: alef and beh show the same box.
    const MakerResult made = runFontMaker(directory, {"-c", "ISO-8859-6", "-o", "f.mzf", font});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    loadFont("f.mzf");
    const uint8_t alef = 0xC7, beh = 0xC8;
    // Without this, two empty cells would pass the comparison below as equal.
    ASSERT_GT(inkRowsOf(alef).top, 0);
    // The loop below runs over alef's width for both cells, so it compares them whole only when
    // the widths agree.
    ASSERT_EQ(stripFont.advanceWidth[alef], stripFont.advanceWidth[beh]);
    for (int row = 1; row < stripFont.fontHeight; ++row)
        for (int x = 0; x < stripFont.advanceWidth[alef]; ++x)
            EXPECT_EQ(cellOf(alef).ink[row - 1][x], cellOf(beh).ink[row - 1][x]);
    // Its bytes 0x80 to 0x9F are control codes, and 0xA1 is undefined: narrow empty cells.
    for (int code : {0x80, 0x9F, 0xA1}) {
        EXPECT_EQ(stripFont.advanceWidth[code], 1) << code;
        EXPECT_EQ(inkRowsOf(uint8_t(code)).top, 0) << code;
    }
}

TEST_F(FontMaker, MadeFontSetsTwoPagesOfTextInsideTheColumns) {
    REQUIRE_SERIF_FONT(font);
    const MakerResult made = runFontMaker(directory, {"--codepage", "CP1251", font});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    loadFont("TimesNewRoman13.mzf");
    // One short paragraph a line; the default settings put 8 columns on a page.
    const int linesPerColumn = (2294 - 5 - (stripFont.fontHeight - 1)) / 15 + 1;
    // With a font height of 16 a column takes (2294 - 5 - 15) / 15 + 1 = 152 lines, a page 8 * 152
    // = 1216, and the text has 1316 paragraphs. That fills the first page and puts 100 lines on
    // the second, far from needing a third.
    const int paragraphs = 8 * linesPerColumn + 100;
    std::string text;
    // Even lines are English and odd ones Russian in Windows-1251 bytes, so glyphs from both
    // halves of the code table reach the pages.
    for (int i = 0; i < paragraphs; ++i)
        text +=
            (i % 2 ? "\xD1\xF2\xF0\xEE\xEA\xE0 " : "Line ") + std::to_string(i) +
            (i % 2 ? ": \xEB\xEE\xE4\xEA\xE0 \xED\xE0 \xF0\xE5\xEA\xE5." : ": a boat, a river.") +
            "\r\n";
    writeWholeFile("text.txt", text);
    const RunResult run = runConverter(directory);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(listDirectory("100_PANA"),
              (std::vector<std::string>{"P1000001.bmp", "P1000002.bmp"}));

    for (const char* name : {"P1000001.bmp", "P1000002.bmp"}) {
        const std::string page = readWholeFile(std::string("100_PANA/") + name);
        ASSERT_EQ(page.size(), bmpPageFileBytes) << name;
        long inside = 0, outside = 0;
        countInkOfDefaultTextArea(decodeBmp(page), inside, outside);
        // A blank page would also have no ink outside the columns; this lower bound rules it out,
        // even for the second page with its 100 lines.
        EXPECT_GT(inside, 10000) << name;
        EXPECT_EQ(outside, 0) << name;
    }
}

TEST_F(FontMaker, BadInputIsOneLineExitCodeTwoAndNoFile) {
    REQUIRE_SERIF_FONT(font);
    writeWholeFile("notafont.ttf", "This is a text file, not a font.\n");
    // The message is only a part of the expected report, which leaves the rest of the line free to
    // vary.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"missing font file",
         {"-o", "out.mzf", "missing.ttf"},
         "cannot open font file \"missing.ttf\": No such file or directory"},
        {"not a font",
         {"-o", "out.mzf", "notafont.ttf"},
         "cannot read font file \"notafont.ttf\" as a font"},
        {"too large", {"--size", "80", "-o", "out.mzf", font}, "at size 80: the glyph of byte"},
        {"unknown code page",
         {"--codepage", "NO-SUCH-PAGE", "-o", "out.mzf", font},
         "unknown code page \"NO-SUCH-PAGE\""},
        {"multibyte code page",
         {"--codepage=UTF-8", "-o", "out.mzf", font},
         "code page \"UTF-8\" is not a single-byte code page"},
        {"size not a number", {"--size", "13px", "-o", "out.mzf", font}, "bad size \"13px\""},
        {"size zero", {"-s", "0", "-o", "out.mzf", font}, "bad size \"0\""},
        {"bad mode", {"--render", "sharp", "-o", "out.mzf", font}, "unknown render mode \"sharp\""},
        {"bad threshold", {"--threshold", "256", "-o", "out.mzf", font}, "bad threshold \"256\""},
        {"unknown long option", {"--bold", font}, "unknown option '--bold'"},
        {"unknown short option", {"-x", font}, "unknown option '-x'"},
        {"option without value", {font, "-o"}, "option '-o' needs a value"},
        {"no font file", {"-o", "out.mzf"}, "no font file given"},
        {"two font files", {"-o", "out.mzf", font, font}, "more than one font file given"},
        {"folder missing", {"-o", "nowhere/out.mzf", font}, "cannot create a file in \"nowhere/\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectOneLineReport(runFontMaker(directory, c.args), c.message);
        // The cases share one directory and the text file is all it may hold, so an output or
        // temporary file from one case fails the later ones too; the first failing trace is the
        // one to look at.
        EXPECT_EQ(listDirectory("."), std::vector<std::string>{"notafont.ttf"});
    }
}

// The font to make from is never the file written, whatever name leads to it.
TEST_F(FontMaker, RefusesToWriteOverTheFontItReads) {
    REQUIRE_SERIF_FONT(font);
    const std::string original = readWholeFile(font);
    // The maker is pointed at this copy, so a failed refusal ruins the copy and not the machine's
    // own font.
    writeWholeFile("serif.ttf", original);
    ASSERT_EQ(symlink("serif.ttf", "symbolic.ttf"), 0);
    // A hard link is a second name of the same file with no path leading back to the first, so
    // comparing resolved paths would not reveal it as it does the symbolic link.
    ASSERT_EQ(link("serif.ttf", "hard.ttf"), 0);
    const struct {
        const char* output;
        const char* font;
    } cases[] = {
        {"serif.ttf", "serif.ttf"},    {"./serif.ttf", "serif.ttf"}, {"symbolic.ttf", "serif.ttf"},
        {"serif.ttf", "symbolic.ttf"}, {"hard.ttf", "serif.ttf"},    {"hard.ttf", "symbolic.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("-o ") + c.output + " " + c.font);
        expectOneLineReport(runFontMaker(directory, {"-o", c.output, c.font}),
                            std::string(c.font) +
                                ": it is the output file too; name another with --output");
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole binary fonts, as
        // EXPECT_EQ would.
        EXPECT_TRUE(readWholeFile("serif.ttf") == original);
        EXPECT_EQ(listDirectory("."),
                  (std::vector<std::string>{"hard.ttf", "serif.ttf", "symbolic.ttf"}));
    }
}

// A font file cut short still opens, with its names and widths, but draws no letter: it is
// refused by name, not made into a strip of empty cells.
TEST_F(FontMaker, RefusesAFontCutShort) {
    std::string font;
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"})
        if (font.empty() && pathExists(path)) font = path;
    if (font.empty()) GTEST_SKIP() << "no Liberation Serif (fonts-liberation2 or fonts-liberation)";
    const std::string whole = readWholeFile(font);
    for (int percent : {10, 30, 50, 70}) {
        SCOPED_TRACE(std::to_string(percent) + "% of " + font);
        // Multiplying before dividing matters in integers: percent / 100 alone would be 0 for each
        // of these values and the file always empty.
        writeWholeFile("cut.ttf", whole.substr(0, whole.size() * size_t(percent) / 100));
        for (const char* codePage : {"WINDOWS-1251", "CP1252"})
            expectOneLineReport(
                runFontMaker(directory, {"-c", codePage, "-o", "out.mzf", "cut.ttf"}),
                "font file \"cut.ttf\" gives no ink for ");
        EXPECT_EQ(listDirectory("."), std::vector<std::string>{"cut.ttf"});
    }
    // Whole, it draws.
    writeWholeFile("cut.ttf", whole);
    // The control: the same name and options succeed with the full bytes, so the refusals above
    // come from the cut.
    EXPECT_EQ(runFontMaker(directory, {"-o", "out.mzf", "cut.ttf"}).exitCode, 0);
}

TEST_F(FontMaker, FailureLeavesAnEarlierFontAsItWas) {
    REQUIRE_SERIF_FONT(font);
    ASSERT_EQ(runFontMaker(directory, {font}).exitCode, 0);
    const std::string before = readWholeFile("TimesNewRoman13.mzf");
    // This run names no output either. The bytes show that the earlier font is untouched, and the
    // listing that no second file appeared beside it.
    expectOneLineReport(runFontMaker(directory, {"--size", "200", font}), "at size 200");
    EXPECT_TRUE(readWholeFile("TimesNewRoman13.mzf") == before);
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{"TimesNewRoman13.mzf"});
}

TEST_F(FontMaker, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        const MakerResult help = runFontMaker(directory, {option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.standardOutput.rfind("Usage: veltrana-font [OPTION]... FONT-FILE\n", 0), 0u);
        EXPECT_NE(help.standardOutput.find("--codepage"), std::string::npos);
    }
    const MakerResult version = runFontMaker(directory, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput.rfind("veltrana-font ", 0), 0u) << version.standardOutput;
    // Neither option needs a font file, and neither may create one.
    EXPECT_TRUE(listDirectory(".").empty());
}

// The spacing printed is the made font's glyph rows: the default font's 15, a larger font's
// more, so that a line never erases the descenders of the line above.
TEST_F(FontMaker, PrintsTheLineSpacingThatFitsTheFont) {
    REQUIRE_SERIF_FONT(font);
    for (const char* size : {"13", "20"}) {
        SCOPED_TRACE(size);
        const MakerResult made = runFontMaker(directory, {"--size", size, "-o", "f.mzf", font});
        ASSERT_EQ(made.exitCode, 0) << made.standardError;
        loadFont("f.mzf");
        // Built from the font just loaded rather than from the size asked for: a height of 16 has
        // to print 15, since the marker row is never drawn as part of a line.
        const std::string expected =
            "line spacing for this font: " + std::to_string(stripFont.fontHeight - 1) +
            " (line 4 of veltrana.ini)\n";
        EXPECT_NE(made.standardOutput.find(expected), std::string::npos) << made.standardOutput;
        if (isKnownSerifFont(font) && std::string(size) == "13") {
            EXPECT_EQ(stripFont.fontHeight - 1, 15);
        }
        if (std::string(size) == "20") {
            EXPECT_GT(stripFont.fontHeight - 1, 15);
        }
    }
}
