// The typeset flow (settings line 40): soft hyphens, justified lines, paragraphs set whole and
// the rules that keep headings, empty lines and single lines in their place.
//
// The tests use a font in which a glyph shows its own code: glyph row r (1 to 8) has ink in
// column 1 when bit r - 1 of the code is set, and row 9 is inked in column 1 for every glyph,
// so that each glyph's code and x can be read back from the raster, blanks included.
#include "test_support.h"

#include "font/strip_font.h"
#include "layout/paragraph_breaking.h"
#include "layout/text_flow.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cstring>

using TypesetFlow = InTempDir;

namespace {

constexpr int32_t columnStep = 300; // column c begins at x = 300 (c - 1)
constexpr uint8_t both = typesetJustify | typesetHyphens;

// Eight columns `width` pixels wide, 300 apart from x = 0, of `lines` lines 10 apart from y = 0.
void useColumns(int32_t width, int lines, uint8_t typesetting) {
    useDefaultSettings();
    settings.lineSpacing = 10;
    settings.textTop = 0;
    settings.textBottom = uint16_t(lines * 10 - 1);
    for (int c = 0; c < columnCount; ++c) {
        settings.columnLeft[c] = uint16_t(c * columnStep);
        settings.columnRight[c] = uint16_t(c * columnStep + width - 1);
    }
    settings.typesetting = typesetting;
}

void flow(const std::string& text) {
    flowWithoutThreads(text);
}

bool inked(int32_t x, int32_t y) {
    return x < pageWidth && y < pageHeight && pageRaster.pixels[rasterIndex(x, y)] == 1;
}

struct Glyph {
    int32_t x;
    char code;
};

// The glyphs of line `row` (from 0) of a column, wherever along it they stand.
std::vector<Glyph> glyphsOf(int column, int row) {
    std::vector<Glyph> glyphs;
    const int32_t left = (column - 1) * columnStep;
    const int32_t y = row * 10;
    for (int32_t x = left; x < left + columnStep; ++x) {
        if (!inked(x, y + 8)) continue;
        int code = 0;
        for (int bit = 0; bit < 8; ++bit)
            code |= inked(x, y + bit) << bit;
        glyphs.push_back({x, char(code)});
    }
    return glyphs;
}

std::string textOf(const std::vector<Glyph>& glyphs) {
    std::string text;
    for (const Glyph& glyph : glyphs)
        text += glyph.code;
    return text;
}

// The lines of a column as drawn, with trailing empty lines dropped.
std::vector<std::string> columnLines(int column) {
    std::vector<std::string> lines;
    for (int row = 0; (row + 1) * 10 <= settings.textBottom + 1; ++row)
        lines.push_back(textOf(glyphsOf(column, row)));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

int32_t advance(char code) {
    return stripFont.advanceWidth[uint8_t(code)];
}

// The pixels a line takes from its column's left edge to the end of its last glyph.
int32_t reach(int column, const std::vector<Glyph>& glyphs) {
    return glyphs.back().x + advance(glyphs.back().code) - (column - 1) * columnStep;
}

// The pixels each blank between words takes beyond the glyph before it, in order.
std::vector<int32_t> gapsOf(const std::vector<Glyph>& glyphs) {
    std::vector<int32_t> gaps;
    size_t first = 0;
    while (first < glyphs.size() && glyphs[first].code == ' ')
        ++first;
    for (size_t i = first; i + 1 < glyphs.size(); ++i)
        if (glyphs[i].code == ' ') gaps.push_back(glyphs[i + 1].x - glyphs[i].x);
    return gaps;
}

// Glyphs stand edge to edge: no pixel was added anywhere in the line.
bool ragged(const std::vector<Glyph>& glyphs) {
    for (size_t i = 0; i + 1 < glyphs.size(); ++i)
        if (glyphs[i + 1].x != glyphs[i].x + advance(glyphs[i].code)) return false;
    return true;
}

std::vector<std::string> repeated(const std::string& line, int times) {
    return std::vector<std::string>(size_t(times), line);
}

} // namespace

TEST_F(TypesetFlow, LinesBreakAtBlanksSoftHyphensAndHyphensBetweenLetters) {
    const struct {
        uint8_t typesetting;
        int32_t width;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        // A word that fits is not pushed down by the blank after it; the blank of a break is
        // drawn on neither line.
        {typesetHyphens, 110, "The quick brown fox", {"  The quick", "brown fox"}},
        {typesetHyphens, 110, "The quick   brown fox", {"  The quick", "brown fox"}},
        // A soft hyphen breaks the line with the font's hyphen; unbroken it draws nothing.
        {typesetHyphens, 100, "abc def\xADghi", {"  abc def-", "ghi"}},
        {typesetHyphens, 200, "abc def\xADghi", {"  abc defghi"}},
        {typesetHyphens,
         100,
         "abc de\xAD\xAD"
         "fghi",
         {"  abc de-", "fghi"}}, // two in a row are one
        // No break at a soft hyphen next to a blank, nor one at the paragraph's end.
        {typesetHyphens,
         90,
         "abc \xAD"
         "defgh",
         {"  abc", "defgh"}},
        {typesetHyphens, 90, "abcdefg\xAD", {"  abcdefg"}},
        // After a hyphen between letters, not after one next to a blank or a digit.
        {typesetHyphens, 90, "ab cd-ef", {"  ab cd-", "ef"}},
        {typesetHyphens, 90, "ab cd-12", {"  ab", "cd-12"}},
        {typesetHyphens, 90, "ab cd -ef", {"  ab cd", "-ef"}},
        // A no-break space never breaks.
        {typesetHyphens,
         90,
         "ab cd\xA0"
         "ef",
         {"  ab", "cd\xA0"
                  "ef"}},
        // A word wider than the column is cut, as in the plain flow.
        {typesetHyphens, 50, "abcdefgh", {"  ", "abcde", "fgh"}},
        // Without HYPHENS the soft hyphen is an ordinary byte, and a hyphen no break.
        {typesetJustify, 100, "abc def\xADghi", {"  abc", "def\xADghi"}},
        {typesetJustify, 90, "ab cd-ef", {"  ab", "cd-ef"}},
        // Paragraphs and empty lines as in the plain flow.
        {typesetHyphens, 110, "Ab\r\rCd", {"  Ab", "  ", "  Cd"}},
    };
    for (const auto& c : cases) {
        resetRunRecords();
        useCodeFont(10);
        useColumns(c.width, 20, c.typesetting);
        flow(c.text);
        EXPECT_EQ(columnLines(1), c.lines) << testing::PrintToString(c.text);
    }
}

TEST_F(TypesetFlow, SoftHyphenThatDoesNotBreakLeavesThePageAsWithoutIt) {
    // A paragraph of several justified lines, once with soft hyphens where no line breaks.
    const std::string plain = "aaa bb cccc dd eeeee ff ggg hh iiii jj kkk\rll mmm";
    const std::string marked = "a\xAD"
                               "aa bb cc\xAD"
                               "cc dd eeeee ff ggg hh iiii jj kkk\rl\xADl mmm\xAD";
    std::vector<uint8_t> without;
    for (const std::string* text : {&plain, &marked}) {
        resetRunRecords();
        useCodeFont(10);
        stripFont.advanceWidth[0xAD] = 7; // a width of its own, which must not show
        useColumns(200, 20, both);
        flow(*text);
        if (text == &plain) {
            without.assign(pageRaster.pixels, pageRaster.pixels + pageBytes);
            ASSERT_GT(columnLines(1).size(), 2u);
        } else {
            EXPECT_TRUE(std::equal(without.begin(), without.end(), pageRaster.pixels));
        }
    }
}

TEST_F(TypesetFlow, JustifiedLinesFillTheColumnWithEvenGaps) {
    // Letters 7 pixels wide, blanks 4: every line but a paragraph's last reaches the column's
    // right edge exactly, its blanks between words differing by one pixel at most.
    useCodeFont(7);
    stripFont.advanceWidth[' '] = 4;
    stripFont.advanceWidth[0xA0] = 4;
    useColumns(150, 20, both);
    const std::string text = "Lorem ipsum dolor sit amet, sed do eiusmod tempor ut labore et "
                             "dolore magna aliqua. Ut enim ad minim veniam, quis\xA0nostrud ex "
                             "ea commodo. Duis aute irure dolor in velit esse.\r"
                             "Short last.\r"
                             "Incomprehensible";
    flow(text);
    const std::vector<std::string> lines = columnLines(1);
    ASSERT_GE(lines.size(), 9u);
    const size_t lastOfFirst = lines.size() - 3; // the first paragraph's last line
    for (size_t row = 0; row < lastOfFirst; ++row) {
        SCOPED_TRACE("line " + std::to_string(row) + ": " + lines[row]);
        const std::vector<Glyph> glyphs = glyphsOf(1, int(row));
        EXPECT_EQ(reach(1, glyphs), 150);
        const std::vector<int32_t> gaps = gapsOf(glyphs);
        ASSERT_FALSE(gaps.empty());
        const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
        EXPECT_LE(*most - *least, 1);
        EXPECT_GE(*least, 4);
        EXPECT_NE(lines[row].back(), ' '); // the break's blank is not drawn
    }
    EXPECT_EQ(lines[0].substr(0, 3), "  L"); // the indent does not widen
    EXPECT_EQ(glyphsOf(1, 0)[1].x, 4);
    EXPECT_EQ(glyphsOf(1, 0)[2].x, 8);
    // The paragraph's last line, a one-line paragraph and a one-word line stay as they are.
    for (size_t row = lastOfFirst; row < lines.size(); ++row)
        EXPECT_TRUE(ragged(glyphsOf(1, int(row)))) << lines[row];
    EXPECT_EQ(lines[lines.size() - 2], "  Short last.");
    EXPECT_EQ(lines.back(), "  Incomprehensible");
}

TEST_F(TypesetFlow, LinesWithNothingToWidenStayLeftAligned) {
    useCodeFont(10);
    useColumns(100, 20, both);
    // A word alone on its line; a word cut for being wider than the column; a line closed at
    // 255 bytes (tabs take no width).
    flow("abcdefg hijklmn opq\rabcdefghijklmno pq\r" + std::string(300, '\t') + "x y");
    const std::vector<std::string> lines = columnLines(1);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "  abcdefg");
    EXPECT_EQ(lines[1], "hijklmn");
    EXPECT_EQ(lines[3], "  ");
    EXPECT_EQ(lines[4], "abcdefghij");
    for (int row = 0; row < int(lines.size()); ++row)
        EXPECT_TRUE(ragged(glyphsOf(1, row))) << lines[size_t(row)];
}

TEST_F(TypesetFlow, LinesAreChosenOverTheWholeParagraph) {
    // First fit would fill line 1 to the edge ("  hc hgbbba e e") and leave line 2 with one
    // blank four times its width; over the paragraph both get two blanks twice their width.
    useCodeFont(10);
    useColumns(150, 20, both);
    flow("hc hgbbba e e hbfeh fbbad hdgh afe decde");
    EXPECT_EQ(columnLines(1),
              (std::vector<std::string>{"  hc hgbbba e", "e hbfeh fbbad", "hdgh afe decde"}));
    for (int row : {0, 1}) {
        EXPECT_EQ(reach(1, glyphsOf(1, row)), 150);
        EXPECT_EQ(gapsOf(glyphsOf(1, row)), (std::vector<int32_t>{20, 20}));
    }
}

TEST_F(TypesetFlow, ParagraphIsSetForTheWidthOfEachColumnItLandsIn) {
    useCodeFont(7);
    stripFont.advanceWidth[' '] = 4;
    useColumns(120, 8, both);
    settings.columnRight[1] = uint16_t(columnStep + 160 - 1); // column 2 is 160 wide
    std::string text;
    for (int word = 0; word < 60; ++word)
        text += std::string(size_t(2 + word % 5), char('a' + word % 26)) + " ";
    text += "end";
    flow(text);
    ASSERT_EQ(columnLines(1).size(), 8u) << testing::PrintToString(columnLines(1));
    ASSERT_GE(columnLines(2).size(), 3u) << testing::PrintToString(columnLines(2));
    for (int column : {1, 2}) {
        const size_t count = columnLines(column).size();
        const size_t justified = column == 1 ? count : count - 1;
        for (size_t row = 0; row < justified; ++row)
            EXPECT_EQ(reach(column, glyphsOf(column, int(row))), column == 1 ? 120 : 160)
                << column << " " << testing::PrintToString(columnLines(column));
    }
}

TEST_F(TypesetFlow, HeadingsEmptyLinesAndSingleLinesKeepTheirPlace) {
    const std::string para4 = "aaaa bbbbb ccccc ddddd\r"; // four lines in a column 60 wide
    const std::string fill = "x\r";
    auto fills = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += fill;
        return text;
    };
    const struct {
        int lines; // lines a column
        std::string text;
        std::vector<std::string> column1, column2;
    } cases[] = {
        // A heading after an empty line is not left as a column's last line.
        {8,
         fills(6) + "\rHead\rbody",
         [&] {
             auto v = repeated("  x", 6);
             v.push_back("  ");
             return v;
         }(),
         {"  Head", "  body"}},
        // In a column of fewer than 8 lines the rules yield.
        {7,
         fills(5) + "\rHead\rbody",
         [&] {
             auto v = repeated("  x", 5);
             v.insert(v.end(), {"  ", "  Head"});
             return v;
         }(),
         {"  body"}},
        // An empty line does not open a column.
        {8, fills(8) + "\r\rbody", repeated("  x", 8), {"  body"}},
        {8, "\rbody", {"  body"}, {}},
        // No first line of a paragraph alone at a column's foot: the paragraph moves.
        {8, fills(7) + para4, repeated("  x", 7), {"  aaaa", "bbbbb", "ccccc", "ddddd"}},
        // No last line alone at a column's head: two go over.
        {8,
         fills(5) + para4,
         [&] {
             auto v = repeated("  x", 5);
             v.insert(v.end(), {"  aaaa", "bbbbb"});
             return v;
         }(),
         {"ccccc", "ddddd"}},
        // A paragraph of three lines may be split anyhow.
        {8,
         fills(7) + "aaaa bbbbb ccccc\r",
         [&] {
             auto v = repeated("  x", 7);
             v.push_back("  aaaa");
             return v;
         }(),
         {"bbbbb", "ccccc"}},
    };
    for (uint8_t typesetting : {typesetHyphens, both}) {
        for (const auto& c : cases) {
            resetRunRecords();
            useCodeFont(10);
            useColumns(60, c.lines, typesetting);
            flow(c.text);
            SCOPED_TRACE(testing::PrintToString(c.text) + " in columns of " +
                         std::to_string(c.lines) + " lines, typesetting " +
                         std::to_string(typesetting));
            EXPECT_EQ(columnLines(1), c.column1);
            EXPECT_EQ(columnLines(2), c.column2);
        }
    }
}

TEST_F(TypesetFlow, ColumnsAndPagesFillInTurn) {
    // One line a column is too few for the rules: every line goes where the next row is.
    useCodeFont(10);
    useColumns(60, 1, both);
    std::string text;
    for (int line = 0; line < 9; ++line)
        text += char('a' + line) + std::string("\r");
    flow(text);
    EXPECT_EQ(flowState.pageNumber, 2);
    EXPECT_EQ(columnLines(1), std::vector<std::string>{"  i"});
    EXPECT_TRUE(pathExists(directory + "/100_PANA/P1000001.bmp"));
}

TEST_F(TypesetFlow, ParagraphLongerThanTheHeldBytesIsSetInPieces) {
    useCodeFont(10);
    useColumns(290, 100, typesetJustify);
    std::string words;
    for (int word = 0; words.size() < 20000; ++word)
        words += std::string(words.empty() ? "" : " ") +
                 std::string(size_t(1 + word % 7), char('a' + word % 26));
    flow(words + "\r" + "x" + std::string(20000, ' ') + "y");
    std::string drawn;
    std::vector<std::string> lines;
    for (int column = 1; column <= 8; ++column)
        for (const std::string& line : columnLines(column))
            if (!line.empty()) lines.push_back(line);
    ASSERT_GT(lines.size(), 700u);
    EXPECT_EQ(lines[lines.size() - 2], "  x");
    EXPECT_EQ(lines.back(), "y");
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        drawn += (i == 0 ? "" : " ") + lines[i];
    EXPECT_EQ(drawn, "  " + words);
    // Every line but the paragraph's last reaches the right edge, piece boundaries included.
    int justified = 0;
    for (int column = 1; column <= 8; ++column) {
        const std::vector<std::string> inColumn = columnLines(column);
        for (size_t row = 0; row < inColumn.size(); ++row) {
            const std::vector<Glyph> glyphs = glyphsOf(column, int(row));
            if (glyphs.empty() || textOf(glyphs) == "  x" || textOf(glyphs) == "y") continue;
            if (reach(column, glyphs) == 290) ++justified;
        }
    }
    EXPECT_EQ(justified, int(lines.size()) - 3);
}

// The lines chosen have the least demerits of every way a paragraph of words and blanks can be
// broken, by the rule the breaker documents: badness 100 (shortfall / stretch)^3 with a blank's
// width of stretch a gap, at most 1,000,000; demerits (10 + badness)^2 a line; none for the
// last line's badness. Long words among short ones make some lines loose whatever is chosen,
// where a search that gives up early picks a worse set of lines.
TEST(ParagraphBreaking, ChoosesTheLeastDemeritsOfEveryWayToBreak) {
    useCodeFont(5);
    constexpr int32_t width = 100; // 20 glyphs
    const auto badnessOf = [&](int32_t lineWidth, int32_t gaps, bool last) {
        const double shortfall = width - lineWidth;
        if (last || shortfall <= 0) return 0.0;
        if (gaps == 0) return 1e6;
        const double ratio = shortfall / (gaps * 5.0);
        return ratio >= 22 ? 1e6 : std::min(1e6, 100 * ratio * ratio * ratio);
    };
    static HeldParagraph paragraph;
    static SetLine lines[heldParagraphBytes];
    uint32_t seed = 2027;
    const auto next = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<int32_t> words; // their lengths in glyphs
        const int count = 8 + int(next(25));
        for (int k = 0; k < count; ++k)
            words.push_back(next(6) == 0 ? 13 + int32_t(next(8)) : 1 + int32_t(next(9)));
        paragraph.length = 0;
        std::string text = "  ";
        for (int k = 0; k < count; ++k) {
            if (k > 0) text += ' ';
            text.append(size_t(words[size_t(k)]), 'a');
        }
        for (const char c : text) {
            paragraph.bytes[paragraph.length] = uint8_t(c);
            paragraph.softHyphenAfter[paragraph.length++] = 0;
        }
        paragraph.complete = true;
        SCOPED_TRACE(text);
        // Every way: the least demerits of the lines of words 0 to j.
        const auto lineWidth = [&](int i, int j) {
            int32_t glyphs = i == 0 ? 2 : 0;
            for (int k = i; k < j; ++k)
                glyphs += words[size_t(k)] + (k > i ? 1 : 0);
            return glyphs * 5;
        };
        std::vector<double> least(size_t(count) + 1, 1e300);
        least[0] = 0;
        for (int j = 1; j <= count; ++j)
            for (int i = 0; i < j; ++i)
                if (lineWidth(i, j) <= width) {
                    const double b = badnessOf(lineWidth(i, j), j - i - 1, j == count);
                    least[size_t(j)] =
                        std::min(least[size_t(j)], least[size_t(i)] + (10 + b) * (10 + b));
                }
        // The lines chosen, by the same rule.
        const int32_t made = breakParagraph(paragraph, 0, true, {width, typesetJustify}, lines);
        double chosen = 0;
        for (int32_t l = 0; l < made; ++l) {
            const SetLine& line = lines[l];
            int32_t gaps = 0;
            for (int32_t k = line.start; k < line.end; ++k)
                gaps += paragraph.bytes[k] == ' ' && k >= 2 && paragraph.bytes[k - 1] != ' ';
            const double b = badnessOf(setLineWidth(paragraph, line), gaps, l == made - 1);
            chosen += (10 + b) * (10 + b);
        }
        // Within the rounding of the breaker's whole-number badness.
        EXPECT_LE(chosen, least[size_t(count)] * 1.01 + 1);
    }
}
