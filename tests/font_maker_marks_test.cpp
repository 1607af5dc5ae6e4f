// The real font maker keeps the marks of letters apart: in the strip it writes, read back here
// as a BMP, every letter's cell has as many 8-connected parts of ink as its glyph drawn large,
// both counted by this file's own flood fill; every other cell is what plain hinting draws.
// And the default font is even: each letter's ink is near its outline's area.
#include "test_support.h"

#include "common/code_page.h"
#include "font/strip_font.h"
#ifdef VELTRANA_BOOK_BINARY
#include "book/host_system.h"
#endif
#include "font_maker/letters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

struct TestFont {
    const char* name;
    const char* path;
    const char* package;
    int codePages; // how many of testCodePages, from the first
};

void PrintTo(const TestFont& font, std::ostream* out) {
    *out << font.name;
}

const TestFont testFonts[] = {
    {"LiberationSerif2", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
     "fonts-liberation2", 3},
    {"LiberationSerif1", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
     "fonts-liberation", 3},
    // Its code pages as the default font; in Windows-1250 at 13 pixels the caron of U+013E
    // stays joined to the stem, whichever way it is drawn or moved.
    {"PTSerif", "/usr/share/fonts/truetype/paratype/PTF55F.ttf", "fonts-paratype", 2},
};

const char* const testCodePages[] = {"WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1250"};
const int testSizes[] = {13, 16};

// A grid of pixels, 1 for ink.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
    uint8_t at(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

// The sizes of the 8-connected parts of the ink.
std::vector<long> partSizes(const Pixels& pixels) {
    std::vector<uint8_t> seen(pixels.ink.size(), 0);
    std::vector<long> sizes;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            if (!pixels.at(x, y) || seen[size_t(y * pixels.width + x)]) continue;
            long size = 0;
            std::vector<std::pair<int, int>> toVisit{{x, y}};
            seen[size_t(y * pixels.width + x)] = 1;
            while (!toVisit.empty()) {
                const auto [px, py] = toVisit.back();
                toVisit.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= pixels.width || ny >= pixels.height) continue;
                        const size_t index = size_t(ny * pixels.width + nx);
                        if (!pixels.at(nx, ny) || seen[index]) continue;
                        seen[index] = 1;
                        toVisit.push_back({nx, ny});
                    }
            }
            sizes.push_back(size);
        }
    return sizes;
}

int partsOf(const Pixels& pixels) {
    return int(partSizes(pixels).size());
}

// The strip font as a BMP: its glyph rows, top first, and where each cell starts.
struct Strip {
    Pixels glyphs;
    int cellStart[cellCount];
    int cellWidth[cellCount];

    Pixels cell(int byte) const {
        Pixels out;
        out.width = cellWidth[byte - firstCellCode];
        out.height = glyphs.height;
        for (int y = 0; y < glyphs.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.ink.push_back(glyphs.at(cellStart[byte - firstCellCode] + x, y));
        return out;
    }
};

uint32_t little(const std::string& file, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(file[at + size_t(i)]);
    return value;
}

// Reads the file as an 8-bit bottom-up BMP whose first stored row is the marker row.
bool readStrip(const std::string& file, Strip& strip) {
    if (file.size() < 1078 || file.compare(0, 2, "BM") != 0 || little(file, 28, 2) != 8)
        return false;
    const size_t offset = little(file, 10, 4);
    const int width = int(little(file, 18, 4)), height = int(little(file, 22, 4));
    const size_t stride = size_t(width + 3) / 4 * 4;
    if (width <= 0 || height < 2 || file.size() < offset + stride * size_t(height)) return false;
    const auto pixel = [&](int storedRow, int x) {
        return uint8_t(file[offset + size_t(storedRow) * stride + size_t(x)]);
    };
    int cells = 0, start = 0;
    for (int x = 0; x < width; ++x)
        if (pixel(0, x) == 0) {
            if (cells == cellCount) return false;
            strip.cellStart[cells] = start;
            strip.cellWidth[cells++] = x + 1 - start;
            start = x + 1;
        }
    if (cells != cellCount || start != width) return false;
    strip.glyphs = Pixels{width, height - 1, {}};
    for (int row = 0; row < height - 1; ++row)
        for (int x = 0; x < width; ++x)
            strip.glyphs.ink.push_back(pixel(height - 1 - row, x) == 0);
    return true;
}

class FreeTypeFace {
  public:
    explicit FreeTypeFace(const char* path) {
        if (FT_Init_FreeType(&library) != 0) return;
        if (FT_New_Face(library, path, 0, &face) != 0) face = nullptr;
    }
    ~FreeTypeFace() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The glyph's bitmap as FreeType renders it, 1 for ink (gray from 128), with its place:
// `left` columns right of the origin, `top` rows above the baseline.
struct Rendered {
    Pixels pixels;
    int left = 0;
    int top = 0;
    int advance = 0; // whole pixels
};

Rendered render(FT_Face face, int pixelSize, char32_t character, FT_Int32 flags,
                FT_Render_Mode mode) {
    Rendered out;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0 ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character), flags) != 0 ||
        FT_Render_Glyph(face->glyph, mode) != 0) {
        ADD_FAILURE() << "FreeType cannot render U+" << std::hex << unsigned(character);
        return out;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.pixels.width = int(bitmap.width);
    out.pixels.height = int(bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + int(y) * bitmap.pitch;
        for (unsigned x = 0; x < bitmap.width; ++x)
            out.pixels.ink.push_back(uint8_t(bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                                 ? (row[x / 8] >> (7 - x % 8)) & 1
                                                 : row[x] >= 128));
    }
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.advance = int((face->glyph->advance.x + 32) >> 6);
    return out;
}

// The parts of the glyph drawn without hinting at 160 pixels: those that would cover at least
// a quarter of a pixel at the given size.
int largeParts(FT_Face face, int pixelSize, char32_t character) {
    const int largeSize = 160;
    const Rendered large =
        render(face, largeSize, character, FT_LOAD_NO_HINTING | FT_LOAD_TARGET_NORMAL,
               FT_RENDER_MODE_NORMAL);
    int parts = 0;
    for (long size : partSizes(large.pixels))
        if (size * 4 * pixelSize * pixelSize >= long(largeSize) * largeSize) ++parts;
    return parts;
}

// What the maker drew plainly, with the font's own hinting for 1-bit output: each cell's
// width and ink, with the row of each pixel counted as its height above the baseline.
struct PlainCell {
    int width = 1;
    std::set<std::pair<int, int>> ink; // (height above the baseline, column)
};

PlainCell plainCell(FT_Face face, int pixelSize, char32_t character) {
    PlainCell cell;
    if (character == 0) return cell;
    const Rendered plain =
        render(face, pixelSize, character, FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO);
    cell.width = plain.advance < 1 ? 1 : plain.advance;
    for (int y = 0; y < plain.pixels.height; ++y)
        for (int x = 0; x < plain.pixels.width; ++x) {
            const int column = plain.left + x;
            if (plain.pixels.at(x, y) && column >= 0 && column < cell.width)
                cell.ink.insert({plain.top - y, column});
        }
    return cell;
}

// The bytes the summary line names as cells whose marks were kept apart.
std::vector<int> keptApartIn(const std::string& output) {
    std::vector<int> bytes;
    const std::string start = "; kept marks apart in ";
    const size_t at = output.find(start);
    if (at == std::string::npos) return bytes;
    const std::string line = output.substr(at, output.find_first_of(";\n", at + 1) - at);
    int count = 0;
    EXPECT_EQ(std::sscanf(line.c_str() + start.size(), "%d cell", &count), 1) << line;
    for (size_t hex = line.find(" 0x"); hex != std::string::npos; hex = line.find(" 0x", hex + 1))
        bytes.push_back(int(std::strtol(line.c_str() + hex + 3, nullptr, 16)));
    EXPECT_EQ(int(bytes.size()), count) << line;
    return bytes;
}

class FontMakerMarks : public InTempDir, public ::testing::WithParamInterface<TestFont> {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        if (!pathExists(GetParam().path))
            GTEST_SKIP() << GetParam().path << " is missing (the package " << GetParam().package
                         << " gives it)";
    }

    CodePageMap characters;

    // Makes the strip font, reads it back and maps the code page for its characters.
    bool make(const char* codePage, int size, Strip& strip, std::string& output,
              const char* mode = "mono", const char* weight = "even") {
        const ProgramResult made = runProgram(directory, VELTRANA_FONT_BINARY,
                                              {"-r", mode, "-w", weight, "-s", std::to_string(size),
                                               "-c", codePage, "-o", "f.mzf", GetParam().path});
        EXPECT_EQ(made.exitCode, 0) << made.standardError;
        output = made.standardOutput;
        EXPECT_EQ(mapCodePage(codePage, characters), "");
        const bool read = readStrip(readWholeFile("f.mzf"), strip);
        EXPECT_TRUE(read) << "f.mzf is no strip font";
        return made.exitCode == 0 && read;
    }
};

} // namespace

// The default rendering: each letter has exactly the parts of its glyph drawn large. The
// others may break a thin stroke into pieces (a threshold drops the faint pixels of a
// hairline), which no letter is redrawn for; but none runs marks together.
TEST_P(FontMakerMarks, EveryLetterHasAsManyPartsAsItsGlyphDrawnLarge) {
    FreeTypeFace font(GetParam().path);
    ASSERT_NE(font.face, nullptr);
    int letters = 0, withMarks = 0;
    for (const char* mode : {"mono", "mono-autohint", "light", "gray"})
        for (int page = 0; page < GetParam().codePages; ++page)
            for (int size : testSizes) {
                const char* codePage = testCodePages[page];
                SCOPED_TRACE(std::string(mode) + ", " + codePage + " at " + std::to_string(size) +
                             " pixels");
                Strip strip;
                std::string output;
                ASSERT_TRUE(make(codePage, size, strip, output, mode));
                for (int byte = firstCellCode; byte <= 255; ++byte) {
                    const char32_t character = characters.characterOf[byte - firstCellCode];
                    if (character == 0 || !isLetter(character)) continue;
                    const int expected = largeParts(font.face, size, character);
                    const int parts = partsOf(strip.cell(byte));
                    if (std::string(mode) == "mono")
                        EXPECT_EQ(parts, expected) << "byte 0x" << std::hex << byte << " (U+"
                                                   << unsigned(character) << ")";
                    else
                        EXPECT_GE(parts, expected) << "byte 0x" << std::hex << byte << " (U+"
                                                   << unsigned(character) << ")";
                    ++letters;
                    withMarks += expected > 1;
                }
            }
    // Each code page has dotted letters: the test sees letters of several parts.
    EXPECT_GT(letters, 8 * GetParam().codePages * 100);
    EXPECT_GT(withMarks, 8 * GetParam().codePages * 10);
}

TEST_P(FontMakerMarks, CellsWhoseMarksAreApartStayAsPlainHintingDrawsThem) {
    FreeTypeFace font(GetParam().path);
    ASSERT_NE(font.face, nullptr);
    for (int page = 0; page < GetParam().codePages; ++page)
        for (int size : testSizes) {
            const char* codePage = testCodePages[page];
            SCOPED_TRACE(std::string(codePage) + " at " + std::to_string(size) + " pixels");
            Strip strip;
            std::string output;
            // Weight aside: with it, more letters are drawn anew (font_weight_test.cpp).
            ASSERT_TRUE(make(codePage, size, strip, output, "mono", "rendered"));
            std::vector<PlainCell> plain;
            int highest = -1000, lowest = 1000;
            for (int byte = firstCellCode; byte <= 255; ++byte) {
                plain.push_back(
                    plainCell(font.face, size, characters.characterOf[byte - firstCellCode]));
                for (const auto& [height, column] : plain.back().ink) {
                    highest = std::max(highest, height);
                    lowest = std::min(lowest, height);
                }
            }
            // The strip keeps the rows of plain hinting, and so the line spacing it prints.
            ASSERT_EQ(strip.glyphs.height, highest - lowest + 1);
            EXPECT_NE(output.find("line spacing for this font: " +
                                  std::to_string(highest - lowest + 1) + " "),
                      std::string::npos)
                << output;
            const std::vector<int> keptApart = keptApartIn(output);
            for (int byte = firstCellCode; byte <= 255; ++byte) {
                const PlainCell& expected = plain[size_t(byte - firstCellCode)];
                const char32_t character = characters.characterOf[byte - firstCellCode];
                SCOPED_TRACE("byte " + std::to_string(byte));
                ASSERT_EQ(strip.cellWidth[byte - firstCellCode], expected.width);
                Pixels drawn = strip.cell(byte);
                Pixels plainPixels{expected.width, strip.glyphs.height, {}};
                plainPixels.ink.assign(drawn.ink.size(), 0);
                for (const auto& [height, column] : expected.ink)
                    plainPixels.ink[size_t((highest - height) * expected.width + column)] = 1;
                const bool listed =
                    std::find(keptApart.begin(), keptApart.end(), byte) != keptApart.end();
                if (!listed) {
                    EXPECT_TRUE(drawn.ink == plainPixels.ink) << "a cell not listed changed";
                    continue;
                }
                // A cell listed is a letter that plain hinting ran together, and it changed.
                EXPECT_TRUE(isLetter(character));
                EXPECT_LT(partsOf(plainPixels), largeParts(font.face, size, character));
                EXPECT_FALSE(drawn.ink == plainPixels.ink);
            }
        }
}

// The cases seen with this FreeType: they must be among the cells kept apart.
TEST_P(FontMakerMarks, KnownLettersRunTogetherArePutRight) {
    const struct {
        const char* font;
        const char* codePage;
        int size;
        std::vector<int> bytes;
    } cases[] = {
        // The default font: ы run into one.
        {"PTSerif", "WINDOWS-1251", 13, {0xFB}},
        // ї with one dot.
        {"LiberationSerif1", "WINDOWS-1251", 13, {0xBF}},
        {"LiberationSerif1", "WINDOWS-1252", 13, {0xD6, 0xEF}},
        {"LiberationSerif2", "WINDOWS-1251", 13, {0xAF, 0xB8, 0xDB, 0xFB}},
        {"LiberationSerif2", "WINDOWS-1252", 13, {0xCB, 0xCF}},
    };
    for (const auto& c : cases) {
        if (std::string(c.font) != GetParam().name) continue;
        SCOPED_TRACE(std::string(c.codePage) + " at " + std::to_string(c.size) + " pixels");
        Strip strip;
        std::string output;
        ASSERT_TRUE(make(c.codePage, c.size, strip, output));
        const std::vector<int> keptApart = keptApartIn(output);
        for (int byte : c.bytes)
            EXPECT_NE(std::find(keptApart.begin(), keptApart.end(), byte), keptApart.end())
                << "byte " << byte << " in " << output;
    }
}

// FreeType's antialiased coverage of the glyph's outline without hinting, in pixels: the ink
// the letter is meant to have at this size.
double trueArea(FT_Face face, int pixelSize, char32_t character) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0 ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character),
                      FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        ADD_FAILURE() << "FreeType cannot render U+" << std::hex << unsigned(character);
        return 0;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    long coverage = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x)
            coverage += bitmap.buffer[int(y) * bitmap.pitch + int(x)];
    return double(coverage) / 255;
}

#ifdef VELTRANA_BOOK_BINARY
// The font veltrana-book makes by default, as veltrana-font makes it with no options but the
// size and code page: every letter's ink is within 0.70 to 1.35 of its true area, and the
// median letter's within 0.85 to 1.15, so that no letter looks bold or faint beside the others.
class DefaultFont : public InTempDir {};

TEST_F(DefaultFont, EveryLetterHasNearlyTheInkOfItsOutline) {
    const std::string font = host::defaultFontPaths().front();
    if (!pathExists(font))
        GTEST_SKIP() << font << " is missing (the package fonts-paratype gives it)";
    FreeTypeFace face(font.c_str());
    ASSERT_NE(face.face, nullptr);
    for (const char* codePage : {"WINDOWS-1251", "CP1252"})
        for (int size : {13, 16, 17, 26, 40}) {
            SCOPED_TRACE(std::string(codePage) + " at " + std::to_string(size) + " pixels");
            ASSERT_EQ(runProgram(directory, VELTRANA_FONT_BINARY,
                                 {"-s", std::to_string(size), "-c", codePage, "-o", "f.mzf", font})
                          .exitCode,
                      0);
            Strip strip;
            ASSERT_TRUE(readStrip(readWholeFile("f.mzf"), strip));
            CodePageMap characters;
            ASSERT_EQ(mapCodePage(codePage, characters), "");
            std::vector<double> ratios;
            for (int byte = firstCellCode; byte <= 255; ++byte) {
                const char32_t character = characters.characterOf[byte - firstCellCode];
                if (character == 0 || !isLetter(character)) continue;
                const std::vector<uint8_t> ink = strip.cell(byte).ink;
                const double ratio = double(std::count(ink.begin(), ink.end(), 1)) /
                                     trueArea(face.face, size, character);
                EXPECT_GE(ratio, 0.70) << "byte 0x" << std::hex << byte;
                EXPECT_LE(ratio, 1.35) << "byte 0x" << std::hex << byte;
                ratios.push_back(ratio);
            }
            ASSERT_GT(ratios.size(), 100u);
            std::sort(ratios.begin(), ratios.end());
            const double median =
                ratios.size() % 2 != 0
                    ? ratios[ratios.size() / 2]
                    : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
            EXPECT_GE(median, 0.85);
            EXPECT_LE(median, 1.15);
        }
}
#endif

INSTANTIATE_TEST_SUITE_P(Fonts, FontMakerMarks, ::testing::ValuesIn(testFonts),
                         [](const ::testing::TestParamInfo<TestFont>& font) {
                             return std::string(font.param.name);
                         });
