// The font maker's own parts: the strip image made from rendered cells, read back with the
// converter's loader; the limits of a strip font; writing under a temporary name; code pages.
#include "test_support.h"

#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/code_page_numbers.h"
#include "font/strip_font.h"
#include "font_maker/letters.h"
#include "font_maker/strip_image.h"
#include "settings/settings_file.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

uint32_t fieldAt(const std::string& file, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(file[at + size_t(i)]);
    return value;
}

void clearStrip() {
    std::memset(&madeStrip, 0, sizeof madeStrip);
}

MadeCell& cellFor(int byte) {
    return madeStrip.cell[byte - firstCellCode];
}

// Sets ink in canvas rows counted up from the baseline: 1 is the row just above it, 0 the row
// just below it.
void inkBlock(int byte, int fromAbove, int toAbove, int firstColumn, int lastColumn) {
    for (int above = fromAbove; above <= toAbove; ++above)
        for (int column = firstColumn; column <= lastColumn; ++column)
            cellFor(byte).ink[canvasBaseline - above][column - 1] = 1;
}

// Every width from 1 to 50 in a jumbled order; the strip is no multiple of 4 wide.
int widthOfCell(int index) {
    return index * 7 % 50 + 1;
}

// A strip of every width, "I" a block 3 columns wide from 10 rows above the baseline down to
// it, an accent 12 rows above it on "A" and a descender 4 rows below it on "g".
void fillSampleStrip() {
    clearStrip();
    for (int i = 0; i < cellCount; ++i)
        madeStrip.cell[i].width = widthOfCell(i);
    inkBlock('I', 1, 10, 2, 4);
    inkBlock('A', 12, 12, 1, 1);
    inkBlock('g', -3, -3, 1, 1);
}

void loadFile(const std::string& name) {
    settings.fontFileName = shortString(name);
    loadStripFont();
}

std::string loadedRow(int byte, int row) {
    std::string out;
    for (int x = 0; x < stripFont.advanceWidth[byte]; ++x)
        out += char('0' + cellOf(uint8_t(byte)).ink[row - 1][x]);
    return out;
}

} // namespace

using MadeStripImage = InTempDir;

TEST_F(MadeStripImage, LoadsWithTheConverterAsMade) {
    fillSampleStrip();
    ASSERT_EQ(checkStripLimits(), "");
    ASSERT_EQ(writeFileAtomically("font.mzf", stripImage()), "");
    loadFile("font.mzf");

    // Glyph rows from 12 above the baseline to 3 below it: 16, and the marker row.
    ASSERT_EQ(stripFont.fontHeight, 17);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(stripFont.advanceWidth[byte], byte < 32 ? 0 : widthOfCell(byte - 32)) << byte;
    const std::string blank(size_t(stripFont.advanceWidth['I']), '0');
    const std::string block = "0111" + blank.substr(4);
    for (int row = 1; row <= 16; ++row) {
        EXPECT_EQ(loadedRow('I', row), row >= 3 && row <= 12 ? block : blank) << row;
        EXPECT_EQ(loadedRow('A', row)[0], row == 1 ? '1' : '0') << row;
        EXPECT_EQ(loadedRow('g', row)[0], row == 16 ? '1' : '0') << row;
        for (int byte : {32, int('H'), 254, 255})
            EXPECT_EQ(loadedRow(byte, row).find('1'), std::string::npos) << byte;
    }
}

TEST_F(MadeStripImage, IsAGrayscaleBitmapWithPaddedRowsAndAClosedMarkerRow) {
    fillSampleStrip();
    const std::string file = stripImage();
    int width = 0;
    for (int i = 0; i < cellCount; ++i)
        width += widthOfCell(i);
    ASSERT_NE(width % 4, 0);
    const size_t stride = size_t(width + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 1078 + stride * 17);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(fieldAt(file, 2, 4), file.size());
    EXPECT_EQ(fieldAt(file, 10, 4), 1078u);
    EXPECT_EQ(fieldAt(file, 14, 4), 40u);
    EXPECT_EQ(fieldAt(file, 18, 4), uint32_t(width));
    EXPECT_EQ(fieldAt(file, 22, 4), 17u);
    EXPECT_EQ(fieldAt(file, 26, 2), 1u);
    EXPECT_EQ(fieldAt(file, 28, 2), 8u);
    EXPECT_EQ(fieldAt(file, 30, 4), 0u);
    for (uint32_t entry : {0u, 1u, 128u, 255u})
        EXPECT_EQ(fieldAt(file, 54 + 4 * entry, 4), entry * 0x010101u) << entry;

    // The marker row is stored first: 0 under the last column of each cell, 255 elsewhere.
    std::string expectedMarkers;
    for (int i = 0; i < cellCount; ++i)
        expectedMarkers += std::string(size_t(widthOfCell(i) - 1), char(255)) + '\0';
    EXPECT_TRUE(file.substr(1078, size_t(width)) == expectedMarkers);
    // Every glyph row holds only ink and background; the padding after it is zero.
    for (size_t row = 0; row < 17; ++row) {
        const size_t start = 1078 + row * stride;
        for (size_t x = 0; x < size_t(width); ++x)
            ASSERT_TRUE(row == 0 || file[start + x] == 0 || file[start + x] == char(255));
        EXPECT_EQ(file.substr(start + size_t(width), stride - size_t(width)),
                  std::string(stride - size_t(width), '\0'));
    }
}

TEST_F(MadeStripImage, LimitsOfACell) {
    const struct {
        const char* what;
        void (*change)();
        const char* problem; // empty: fits, and then it loads that high
        int fontHeight;
    } cases[] = {
        {"no ink at all: one blank glyph row", [] {}, "", 2},
        {"50 glyph rows", [] { inkBlock('A', 1, 50, 1, 1); }, "", 51},
        {"51 glyph rows",
         [] {
             inkBlock('A', 1, 40, 1, 1);
             inkBlock('B', -10, -10, 1, 1);
         },
         "the glyphs reach from 40 pixels above the baseline to 11 below it, 52 rows with the "
         "marker row; a strip font has at most 51 rows",
         0},
        {"a cell 50 wide", [] { cellFor('W').width = 50; }, "", 2},
        {"a cell 51 wide", [] { cellFor('W').width = 51; },
         "the glyph of byte 0x57 (U+0057) is 51 pixels wide; a cell holds 1 to 50", 0},
        {"a cell 0 wide", [] { cellFor(0xC0).width = 0; },
         "the glyph of byte 0xC0 is 0 pixels wide; a cell holds 1 to 50", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearStrip();
        for (MadeCell& cell : madeStrip.cell)
            cell.width = 3;
        cellFor('W').character = U'W';
        c.change();
        EXPECT_EQ(checkStripLimits(), c.problem);
        if (*c.problem != '\0') continue;
        resetRunRecords();
        ASSERT_EQ(writeFileAtomically("font.mzf", stripImage()), "");
        loadFile("font.mzf");
        EXPECT_EQ(stripFont.fontHeight, c.fontHeight);
    }
}

TEST_F(MadeStripImage, WritingReplacesTheTargetOrLeavesNothing) {
    writeWholeFile("font.mzf", "old");
    ASSERT_EQ(writeFileAtomically("font.mzf", "new contents"), "");
    EXPECT_EQ(readWholeFile("font.mzf"), "new contents");
    struct stat status;
    ASSERT_EQ(stat("font.mzf", &status), 0);
    EXPECT_NE(status.st_mode & 0044, 0u) << "readable like any new file, not private";

    EXPECT_EQ(writeFileAtomically("missing/font.mzf", "x"),
              "cannot create a file in \"missing/\": No such file or directory");
    ASSERT_EQ(mkdir("taken", 0755), 0);
    EXPECT_EQ(writeFileAtomically("taken", "x").rfind("cannot write \"taken\": ", 0), 0u);
    EXPECT_EQ(listDirectory("."), (std::vector<std::string>{"font.mzf", "taken"}));
    EXPECT_TRUE(listDirectory("taken").empty());

    // A write that fails part-way, as on a disk that fills: in a child limited to files of 4 KiB,
    // 64 KiB are asked for. The old file stays as it was, and no part of the new one is left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(3);
        const std::string problem = writeFileAtomically("font.mzf", std::string(65536, 'n'));
        _exit(problem == "cannot write \"font.mzf\": File too large" ? 0 : 1);
    }
    int ended = 0;
    ASSERT_EQ(waitpid(child, &ended, 0), child);
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << "wait status " << ended;
    EXPECT_EQ(readWholeFile("font.mzf"), "new contents");
    EXPECT_EQ(listDirectory("."), (std::vector<std::string>{"font.mzf", "taken"}));
}

TEST(CodePageMapping, BytesBecomeTheirCharacters) {
    const struct {
        const char* codePage;
        int byte;
        char32_t character; // 0: no printable character
    } cases[] = {
        {"WINDOWS-1251", 'A', U'A'},
        {"WINDOWS-1251", 0xC0, U'\u0410'},
        {"WINDOWS-1251", 0xFF, U'\u044F'},
        {"WINDOWS-1251", 0xB9, U'\u2116'},
        {"WINDOWS-1251", 0xA8, U'\u0401'},
        {"WINDOWS-1251", 0x98, 0},
        {"WINDOWS-1251", 0x7F, 0},
        {"CP1251", 0xE0, U'\u0430'},
        {"CP1252", 0x80, U'\u20AC'},
        {"CP1252", 0xE9, U'\u00E9'},
        {"CP1252", 0x81, 0},
        {"CP866", 0x80, U'\u0410'},
        {"CP866", 0xDB, U'\u2588'},
        {"CP866", 0xF0, U'\u0401'},
        {"KOI8-R", 0xC1, U'\u0430'},
        {"KOI8-R", 0xFF, U'\u042A'},
        {"ISO-8859-1", 0x85, 0},
        {"ISO-8859-1", 0xFF, U'\u00FF'},
        {"ISO-8859-5", 0xB0, U'\u0410'},
        {"ISO-8859-7", 0xC1, U'\u0391'},
        {"ISO-8859-15", 0xA4, U'\u20AC'},
        {"ISO-8859-2", 0xA1, U'\u0104'},
        // A letter that a combining mark may follow still comes out of iconv.
        {"WINDOWS-1258", 'A', U'A'},
        {"WINDOWS-1258", 0xC3, U'\u0102'},
        {"WINDOWS-1255", 0xE0, U'\u05D0'},
    };
    CodePageMap map;
    for (const auto& c : cases) {
        ASSERT_EQ(mapCodePage(c.codePage, map), "") << c.codePage;
        EXPECT_EQ(map.characterOf[c.byte - 32], c.character) << c.codePage << " byte " << c.byte;
    }
    for (int part = 1; part <= 15; ++part) {
        if (part == 12) continue; // there is no ISO-8859-12
        const std::string name = "ISO-8859-" + std::to_string(part);
        ASSERT_EQ(mapCodePage(name.c_str(), map), "") << name;
        EXPECT_EQ(map.characterOf['z' - 32], U'z') << name;
    }
}

TEST(CodePageMapping, RefusesUnknownAndMultibyteCodePages) {
    CodePageMap map;
    EXPECT_EQ(mapCodePage("NO-SUCH-PAGE", map), "unknown code page \"NO-SUCH-PAGE\"");
    EXPECT_EQ(mapCodePage("UTF-8", map), "code page \"UTF-8\" is not a single-byte code page");
    EXPECT_EQ(mapCodePage("UTF-16LE", map),
              "code page \"UTF-16LE\" is not a single-byte code page");
}

// The Windows build knows code pages by the table's names; each of them must be a name that the
// Linux build takes for the same code page, and every byte the table corrects must read as it
// does here.
TEST(CodePageMapping, WindowsTableAgreesWithTheLinuxBuild) {
    for (int i = 0; i < windowsCodePageCount; ++i) {
        const WindowsCodePage& page = windowsCodePages[i];
        const std::vector<std::string> names = codePageNames(page);
        SCOPED_TRACE(names[0]);
        CodePageMap first, other;
        ASSERT_EQ(mapCodePage(names[0].c_str(), first), "");
        for (const ByteCharacter& difference : page.differences) {
            if (difference.byte == 0) break;
            EXPECT_EQ(first.characterOf[difference.byte - 32], difference.character)
                << "byte " << int(difference.byte);
        }
        for (const std::string& name : names) {
            EXPECT_EQ(findWindowsCodePage(name.c_str()), &page) << name;
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower((unsigned char)c));
            EXPECT_EQ(findWindowsCodePage(lower.c_str()), &page) << lower;
            ASSERT_EQ(mapCodePage(name.c_str(), other), "") << name;
            EXPECT_EQ(std::memcmp(&other, &first, sizeof first), 0)
                << name << " is another code page than " << names[0] << " for iconv";
        }
    }
    EXPECT_EQ(findWindowsCodePage("WINDOWS-125"), nullptr);
    EXPECT_EQ(findWindowsCodePage("WINDOWS-12510"), nullptr);
    EXPECT_EQ(findWindowsCodePage(""), nullptr);
}

// The letters whose marks the font maker keeps apart: the letter categories, none of the
// symbols, digits, punctuation or combining marks.
TEST(FontMakerLetters, KnowsLettersFromOtherCharacters) {
    // Latin with ª µ ß ı ƒ ǅ and the modifier letter ˆ, Greek, Cyrillic with ї, Hebrew,
    // Arabic, Thai, an Arabic presentation form.
    const std::u32string letters = U"AZaz\u00AA\u00B5\u00DF\u00FF\u0131\u0192\u01C5\u02C6"
                                   U"\u03A9\u0401\u0457\u044F\u05D0\u0627\u0E01\uFEFC";
    // Space, ASCII punctuation and digits, ¤ © ° × ÷, a combining acute, an Arabic digit,
    // № ™ € █, the replacement character.
    const std::u32string others = U" %09@[`{\u007F\u00A4\u00A9\u00B0\u00D7\u00F7\u0301\u0660"
                                  U"\u2116\u2122\u20AC\u2588\uFFFD";
    for (char32_t letter : letters)
        EXPECT_TRUE(isLetter(letter)) << std::hex << unsigned(letter);
    EXPECT_FALSE(isLetter(0));
    for (char32_t other : others)
        EXPECT_FALSE(isLetter(other)) << std::hex << unsigned(other);
}
