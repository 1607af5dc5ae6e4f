// The entries that the fuzz targets feed their inputs to. The crasher regression test replays
// saved inputs through the very same entries in the ordinary test build.
//
// Each entry works in the current directory on records that start at zero (resetRecords and,
// for the flow, clearPageRaster), puts the input where the converter reads it, runs the stages
// a real run would, and then checks what the stages left against what the input calls for. A stage
// that ends the run ends it exactly as in a real run: the fuzz build jumps back to the target
// instead of exiting. A broken check aborts, which both a fuzzer and a death test see as a crash.
#pragma once

#include "app/run_sequence.h"
#include "fileio/file_access.h"
#include "font/strip_font.h"
#include "layout/glyph_drawing.h"
#include "layout/text_flow.h"
#include "output/bmp_page.h"
#include "output/page_image.h"
#include "output/page_pipeline.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzzing {

// How the run must end for the input at hand; the fuzz harness compares it with the real end.
enum class Outcome { returns, runError, any };
inline Outcome expectedOutcome = Outcome::any;

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The raster is left alone here: see clearPageRaster.
inline void resetRecords() {
    resetRunRecords(PageRasterReset::keep);
    expectedOutcome = Outcome::any;
}

// Only the flow draws; the other entries leave the 7 MB raster alone and spare its clearing.
inline void clearPageRaster() {
    std::memset(pageRaster.pixels, 0, pageSize.bytes);
}

inline void writeInputFile(const char* name, const uint8_t* data, size_t size) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot create the input file");
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) fail("cannot write the input file");
        done += size_t(put);
    }
    close(fd);
}

// ---- (a) the strip-font loader on the bytes of a font file ----

// What every font the loader accepts must look like, whatever the file held.
inline void checkLoadedFont() {
    for (int code = 0; code < firstCellCode; ++code)
        if (stripFont.advanceWidth[code] != 0) fail("a control code has a width");
    if (stripFont.fontHeight > maxFontHeight) fail("a font higher than a cell was accepted");
    const int64_t glyphRows = int64_t(stripFont.fontHeight) - 1;
    for (int code = firstCellCode; code <= 255; ++code) {
        const int width = stripFont.advanceWidth[code];
        if (width > cellSize) fail("a glyph wider than a cell was accepted");
        const GlyphCell& cell = cellOf(uint8_t(code));
        for (int row = 0; row < cellSize; ++row)
            for (int column = 0; column < cellSize; ++column) {
                const uint8_t ink = cell.ink[row][column];
                if (ink > 1) fail("a cell byte is neither 0 nor 1");
                if (ink != 0 && (row >= glyphRows || column >= width))
                    fail("ink outside the glyph's rows and columns");
            }
    }
}

inline void loadFontFromBytes(const uint8_t* data, size_t size) {
    writeInputFile("font.mzf", data, size);
    settings.fontFileName.assign("font.mzf");
    loadStripFont();
    checkLoadedFont();
}

// ---- (b) the settings reader and parseNumber on the bytes of a settings file ----

struct ParsedNumber {
    int32_t value;
    int32_t errorPosition;
};

// parseNumber written again from the syntax alone, in 64 bits, to compare against.
inline ParsedNumber referenceParse(const uint8_t* text, int length) {
    static const char minimum[] = "-2147483648";
    if (length == 11 && std::memcmp(text, minimum, 11) == 0) return {INT32_MIN, 0};
    int i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < length && text[i] == '$')
        base = 16, ++i;
    else if (i < length && text[i] == '%')
        base = 2, ++i;
    if (i == length) return {0, length + 1};
    uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const uint8_t c = text[i];
        int digit = 99;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit >= base) return {0, i + 1};
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        if (base == 10 && magnitude > 2147483647u) return {0, i + 1};
        magnitude &= 0xFFFFFFFFu;
    }
    const auto bits = uint32_t(negative ? (0 - magnitude) : magnitude);
    return {int32_t(bits), 0};
}

// The settings file split by its own line rules: a line ends at CR, one LF straight after it
// belongs to the line end, a line keeps at most 255 bytes, lines past the end are empty.
constexpr int settingsLinesRead = 43; // the 34, then lines 35 to 43: the optional settings

struct SettingsLines {
    ShortString line[settingsLinesRead];
};

inline SettingsLines splitSettingsLines(const uint8_t* data, size_t size) {
    SettingsLines lines;
    size_t at = 0;
    for (ShortString& line : lines.line) {
        line.clear();
        while (at < size && data[at] != 13)
            line.append(data[at++]);
        if (at < size) ++at;
        if (at < size && data[at] == 10 && data[at - 1] == 13) ++at;
    }
    return lines;
}

inline void checkParseNumber(const ShortString& text) {
    int32_t value = 0;
    const int32_t errorPosition = parseNumber(text, value);
    const ParsedNumber expected = referenceParse(text.bytes, text.length);
    if (errorPosition != expected.errorPosition) fail("parseNumber: wrong error position");
    if (errorPosition == 0 && value != expected.value) fail("parseNumber: wrong value");
}

// The value lines and where readSettings stores them; line numbers from 1.
struct ValueLine {
    int lineNumber;
    uint8_t* byteField;
    uint16_t* wordField;
};

inline void checkSettingsAgainst(const SettingsLines& lines) {
    const ValueLine values[] = {
        {4, nullptr, &settings.lineSpacing},         {6, &settings.backgroundColour[0], nullptr},
        {7, &settings.backgroundColour[1], nullptr}, {8, &settings.backgroundColour[2], nullptr},
        {10, &settings.textColour[0], nullptr},      {11, &settings.textColour[1], nullptr},
        {12, &settings.textColour[2], nullptr},      {14, nullptr, &settings.textTop},
        {16, nullptr, &settings.textBottom},         {18, nullptr, &settings.columnLeft[0]},
        {19, nullptr, &settings.columnLeft[1]},      {20, nullptr, &settings.columnLeft[2]},
        {21, nullptr, &settings.columnLeft[3]},      {22, nullptr, &settings.columnLeft[4]},
        {23, nullptr, &settings.columnLeft[5]},      {24, nullptr, &settings.columnLeft[6]},
        {25, nullptr, &settings.columnLeft[7]},      {27, nullptr, &settings.columnRight[0]},
        {28, nullptr, &settings.columnRight[1]},     {29, nullptr, &settings.columnRight[2]},
        {30, nullptr, &settings.columnRight[3]},     {31, nullptr, &settings.columnRight[4]},
        {32, nullptr, &settings.columnRight[5]},     {33, nullptr, &settings.columnRight[6]},
        {34, nullptr, &settings.columnRight[7]},
    };
    const ShortString& name = lines.line[1];
    if (settings.fontFileName.length != name.length ||
        std::memcmp(settings.fontFileName.bytes, name.bytes, name.length) != 0)
        fail("readSettings: wrong font file name");
    for (const ValueLine& v : values) {
        const ShortString& text = lines.line[v.lineNumber - 1];
        const ParsedNumber parsed = referenceParse(text.bytes, text.length);
        if (v.byteField != nullptr && *v.byteField != uint8_t(parsed.value))
            fail("readSettings: wrong colour value");
        if (v.wordField != nullptr && *v.wordField != uint16_t(parsed.value))
            fail("readSettings: wrong 16-bit value");
    }
}

// Lines 36 and 38 read again from their rules alone: a line whose first word (or first
// character, for the columns) does not begin a setting is a note; one that does must be
// exactly that setting. On line 36 a first word that begins with a format word, or names
// another image format, and does not go on with a letter is refused too.
struct OptionalSettings {
    bool refused;
    PageFormat format;
    int quality;
    int columns;
};

inline bool blank(uint8_t c) {
    return c == ' ' || c == '\t';
}

inline OptionalSettings referenceOptional(const ShortString& formatLine,
                                          const ShortString& columnsLine) {
    OptionalSettings expected{false, PageFormat::bmp, defaultJpegQuality, 8};
    std::string text(reinterpret_cast<const char*>(formatLine.bytes), formatLine.length);
    while (!text.empty() && blank(uint8_t(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(uint8_t(text[start])))
        ++start;
    size_t end = start;
    while (end < text.size() && !blank(uint8_t(text[end])))
        ++end;
    std::string word = text.substr(start, end - start);
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    while (end < text.size() && blank(uint8_t(text[end])))
        ++end;
    const std::string rest = text.substr(end);
    if (word == "BMP" || word == "PNG") {
        expected.format = word == "PNG" ? PageFormat::png : PageFormat::bmp;
        if (!rest.empty()) expected.refused = true;
    } else if (word == "JPEG" || word == "JPG") {
        expected.format = PageFormat::jpeg;
        if (!rest.empty()) {
            const ParsedNumber q =
                referenceParse(reinterpret_cast<const uint8_t*>(rest.data()), int(rest.size()));
            if (q.errorPosition != 0 || q.value < 1 || q.value > 100)
                expected.refused = true;
            else
                expected.quality = q.value;
        }
    } else {
        // A word that begins with a format word, or with the name of another image format,
        // followed at once by no letter ("JPEG90", "PNG;", "WEBP") is refused; one that goes on
        // with a letter, Latin or Windows-1251 Cyrillic ("PNGX"), is a note.
        auto letter = [](uint8_t c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 ||
                   c == 0xB8;
        };
        for (const char* name : {"BMP", "PNG", "JPEG", "JPG", "WEBP", "TIFF", "TIF", "GIF", "HEIC",
                                 "HEIF", "AVIF", "JXL"}) {
            const std::string prefix = name;
            if (word.compare(0, prefix.size(), prefix) == 0 &&
                (word.size() == prefix.size() || !letter(uint8_t(word[prefix.size()]))))
                expected.refused = true;
        }
    }
    int first = 0;
    while (first < columnsLine.length && blank(columnsLine.bytes[first]))
        ++first;
    if (first < columnsLine.length) {
        const uint8_t c = columnsLine.bytes[first];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '$' || c == '%') {
            const ParsedNumber n = referenceParse(columnsLine.bytes, columnsLine.length);
            if (n.errorPosition != 0 || n.value < 1 || n.value > 8)
                expected.refused = true;
            else
                expected.columns = n.value;
        }
    }
    return expected;
}

// Line 40 read again from its rule alone: words separated by blanks or tabs; a first word that
// is not JUSTIFY or HYPHENS (either case) is a note unless it begins with one followed at once
// by no letter; after a known word only known words may follow.
struct TypesettingLine {
    bool refused;
    uint8_t typesetting;
};

inline TypesettingLine referenceTypesetting(const ShortString& line) {
    std::vector<std::string> words;
    std::string word;
    for (int k = 0; k <= line.length; ++k) {
        if (k < line.length && !blank(line.bytes[k])) {
            const uint8_t c = line.bytes[k];
            word += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    TypesettingLine expected{false, 0};
    for (const std::string& w : words) {
        const uint8_t bit = w == "JUSTIFY" ? typesetJustify : w == "HYPHENS" ? typesetHyphens : 0;
        if (bit == 0 && expected.typesetting != 0) return {true, 0};
        if (bit == 0) {
            for (const std::string known : {"JUSTIFY", "HYPHENS"}) {
                const uint8_t next = uint8_t(w.size() > known.size() ? w[known.size()] : 0);
                const bool letter =
                    (next >= 'A' && next <= 'Z') || next >= 0xC0 || next == 0xA8 || next == 0xB8;
                if (w.compare(0, known.size(), known) == 0 && !letter) return {true, 0};
            }
            return {false, 0};
        }
        expected.typesetting = uint8_t(expected.typesetting | bit);
    }
    return expected;
}

// A settings file saved as UTF-16, by its first line: a UTF-16 mark, or two bytes or more with
// a zero byte at every even place or at every odd one.
inline bool savedAsUtf16(const ShortString& first) {
    if (first.length < 2) return false;
    if ((first.bytes[0] == 0xFF && first.bytes[1] == 0xFE) ||
        (first.bytes[0] == 0xFE && first.bytes[1] == 0xFF))
        return true;
    bool evenZero = true;
    bool oddZero = true;
    for (int k = 0; k < first.length; ++k)
        (k % 2 == 0 ? evenZero : oddZero) =
            (k % 2 == 0 ? evenZero : oddZero) && first.bytes[k] == 0;
    return evenZero || oddZero;
}

// Lines 42 and 43, the page's width and height, as the rule reads: each a note when it does
// not begin like a number; a number must be 64 to 4096 with nothing after it, and a number
// with a note on the other line is refused. Gives whether the lines are refused and the size.
struct ReferencePageSize {
    bool refused;
    int32_t width, height;
};
inline ReferencePageSize referencePageSize(const ShortString& widthLine,
                                           const ShortString& heightLine) {
    ReferencePageSize expected{false, 3072, 2304};
    int32_t* sides[2] = {&expected.width, &expected.height};
    const ShortString* lines[2] = {&widthLine, &heightLine};
    bool given[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        int first = 0;
        while (first < lines[i]->length && blank(lines[i]->bytes[first]))
            ++first;
        if (first >= lines[i]->length) continue;
        const uint8_t c = lines[i]->bytes[first];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '$' || c == '%')) continue;
        given[i] = true;
        const ParsedNumber n = referenceParse(lines[i]->bytes, lines[i]->length);
        if (n.errorPosition != 0 || n.value < 64 || n.value > 4096)
            expected.refused = true;
        else
            *sides[i] = n.value;
    }
    if (given[0] != given[1]) expected.refused = true;
    if (!given[0] || !given[1]) expected.width = 3072, expected.height = 2304;
    return expected;
}

inline bool anyValueIsBad(const SettingsLines& lines) {
    static const int labelLines[] = {1, 2, 3, 5, 9, 13, 15, 17, 26};
    for (int number = 1; number <= settingsLineCount; ++number) {
        bool label = false;
        for (int l : labelLines)
            label = label || l == number;
        const ShortString& text = lines.line[number - 1];
        if (!label && referenceParse(text.bytes, text.length).errorPosition != 0) return true;
    }
    return false;
}

inline void readSettingsFromBytes(const uint8_t* data, size_t size) {
    const SettingsLines lines = splitSettingsLines(data, size);
    for (const ShortString& line : lines.line)
        checkParseNumber(line);
    // Also every stretch between CRs or LFs, wherever it stands in the file.
    size_t start = 0;
    for (size_t at = 0; at <= size; ++at) {
        if (at < size && data[at] != 13 && data[at] != 10) continue;
        ShortString piece;
        for (size_t k = start; k < at && k - start < size_t(ShortString::capacity); ++k)
            piece.append(data[k]);
        checkParseNumber(piece);
        start = at + 1;
    }
    writeInputFile(settingsFileName, data, size);
    const OptionalSettings optional = referenceOptional(lines.line[35], lines.line[37]);
    const ReferencePageSize page = referencePageSize(lines.line[41], lines.line[42]);
    const TypesettingLine typesetting = referenceTypesetting(lines.line[39]);
    expectedOutcome = savedAsUtf16(lines.line[0]) || anyValueIsBad(lines) || optional.refused ||
                              typesetting.refused || page.refused
                          ? Outcome::runError
                          : Outcome::returns;
    readSettings();
    if (expectedOutcome != Outcome::returns) fail("readSettings accepted a bad value");
    checkSettingsAgainst(lines);
    if (settings.pageFormat != optional.format) fail("readSettings: wrong page format");
    if (settings.jpegQuality != optional.quality) fail("readSettings: wrong JPEG quality");
    if (settings.columnsPerPage != optional.columns) fail("readSettings: wrong column count");
    if (pageSize.width != page.width || pageSize.height != page.height)
        fail("readSettings: wrong page size");
    if (settings.typesetting != typesetting.typesetting) fail("readSettings: wrong typesetting");
}

// ---- (c) the text flow and glyph drawing on any text, settings and a generated font ----

// The input: this header, then the bytes of "text.txt".
//   0  lineSpacing, textTop, textBottom, columnLeft[8], columnRight[8]: 19 x 16 bits
//  38  fontHeight, 32 bits (above 51 taken modulo 52: the loader refuses such fonts)
//  42  width of code 32, width step from code to code, ink pattern, flags
//  46  pen x (17 bits) and pen y (31 bits) for one more line drawn straight after the flow
constexpr size_t flowHeaderSize = 54;
constexpr uint8_t flagCode255HasWidth = 1;
constexpr uint8_t flagWidthsFromText = 2; // widths taken from the text's first 224 bytes
constexpr uint8_t flagJustify = 4;        // settings line 40: JUSTIFY
constexpr uint8_t flagHyphens = 8;        // settings line 40: HYPHENS

inline uint32_t littleEndian(const uint8_t* bytes, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// A font the loader could produce: widths 0 to 50, ink only in a glyph's rows and columns.
inline void makeFont(const uint8_t* header, const uint8_t* text, size_t textSize) {
    auto height = int32_t(littleEndian(header + 38, 4));
    if (height > maxFontHeight) height %= maxFontHeight + 1;
    stripFont.fontHeight = height;
    const uint8_t flags = header[45];
    const int lastCode = (flags & flagCode255HasWidth) != 0 ? 255 : 254;
    for (int code = firstCellCode; code <= lastCode; ++code) {
        const size_t k = size_t(code - firstCellCode);
        const int width = (flags & flagWidthsFromText) != 0 && k < textSize
                              ? text[k] % (cellSize + 1)
                              : (header[42] + int(k) * header[43]) % (cellSize + 1);
        stripFont.advanceWidth[code] = uint8_t(width);
        const int rows = height < 1 ? 0 : height - 1 < cellSize ? height - 1 : cellSize;
        GlyphCell& cell = stripFont.glyphCell[k];
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < width; ++j)
                cell.ink[r][j] = uint8_t((code * 7 + r * 3 + j + header[44]) % 5 == 0);
    }
}

inline void takeFlowSettings(const uint8_t* header) {
    uint16_t values[19];
    for (int i = 0; i < 19; ++i)
        values[i] = uint16_t(littleEndian(header + 2 * i, 2));
    settings.lineSpacing = values[0];
    settings.textTop = values[1];
    settings.textBottom = values[2];
    for (int c = 0; c < columnCount; ++c) {
        settings.columnLeft[c] = values[3 + c];
        settings.columnRight[c] = values[11 + c];
    }
    for (int i = 0; i < 3; ++i) {
        settings.backgroundColour[i] = 255;
        settings.textColour[i] = 0;
    }
}

// The lines the flow hands to drawLine, where the build lets the entry see them: the fuzz
// build wraps drawLine at link time and records each call here. Elsewhere nothing is recorded
// and the checks that need the lines are left out.
struct DrawnLine {
    int32_t penX;
    int32_t penY;
    uint8_t column;
    ShortString text;
};
constexpr int maxDrawnLines = 8192;
inline DrawnLine drawnLines[maxDrawnLines];
inline int drawnLineCount = 0;
inline bool drawnLinesVisible = false; // the build records them
inline bool recordingDrawnLines = false;

inline void recordDrawnLine(const ShortString& text, int32_t penX, int32_t penY) {
    if (!recordingDrawnLines) return;
    if (drawnLineCount < maxDrawnLines)
        drawnLines[drawnLineCount] = {penX, penY, flowState.column, text};
    ++drawnLineCount;
}

inline bool isBare(const ShortString& line) {
    return line.length == 0 || line.equals("  ");
}

// Every byte of the text is drawn once and in order, each paragraph behind its two-blank
// indent; every line starts at its column's left edge and passes the bottom test, but for a
// bare last one.
inline void checkDrawnLines(const uint8_t* text, size_t textSize) {
    if (!drawnLinesVisible || drawnLineCount > maxDrawnLines) return;
    std::string expected = textSize == 0 ? "" : "  "; // an empty text draws nothing at all
    for (size_t k = 0; k < textSize; ++k)
        expected += text[k] == 13 ? std::string("  ") : std::string(1, char(text[k]));
    std::string drawn;
    for (int i = 0; i < drawnLineCount; ++i) {
        const DrawnLine& line = drawnLines[i];
        drawn.append(reinterpret_cast<const char*>(line.text.bytes), line.text.length);
        if (line.column < 1 || line.column > columnCount) fail("a line in no column");
        if (line.penX != settings.columnLeft[line.column - 1])
            fail("a line does not start at its column's left edge");
        const bool fits = int64_t(line.penY) + stripFont.fontHeight - 1 <= settings.textBottom;
        if (!fits && !(i == drawnLineCount - 1 && isBare(line.text)))
            fail("a line was placed below the bottom of its column");
    }
    if (drawn != expected) fail("the drawn lines are not the text");
}

// The typeset flow (line 40) places a line in pieces, drops the blanks of its breaks and empty
// lines at a column's head, takes soft hyphens out (with HYPHENS) and adds hyphens: every byte
// but those is drawn once and in order; every piece starts inside its column's row, at or
// right of its left edge, on a row that passes the bottom test; and no line reaches past the
// right edge unless it is a single piece.
inline void checkTypesetLines(const uint8_t* text, size_t textSize) {
    if (!drawnLinesVisible || drawnLineCount > maxDrawnLines) return;
    const bool hyphens = (settings.typesetting & typesetHyphens) != 0;
    auto counted = [&](uint8_t c) {
        return c >= 33 && c != 45 && c != 160 && !(hyphens && c == 173);
    };
    std::string expected;
    for (size_t k = 0; k < textSize; ++k)
        if (counted(text[k])) expected += char(text[k]);
    std::string drawn;
    for (int i = 0; i < drawnLineCount; ++i) {
        const DrawnLine& line = drawnLines[i];
        for (int k = 0; k < line.text.length; ++k)
            if (counted(line.text.bytes[k])) drawn += char(line.text.bytes[k]);
        if (hyphens)
            for (int k = 0; k < line.text.length; ++k)
                if (line.text.bytes[k] == 173) fail("a soft hyphen was drawn");
        if (line.column < 1 || line.column > columnCount) fail("a line in no column");
        if (line.penX < settings.columnLeft[line.column - 1])
            fail("a piece of a line starts left of its column");
        if (int64_t(line.penY) + stripFont.fontHeight - 1 > settings.textBottom)
            fail("a typeset line was placed below the bottom of its column");
    }
    if (drawn != expected) fail("the typeset lines are not the text");
}

inline int32_t widthOf(const ShortString& line) {
    int32_t sum = 0;
    for (int k = 1; k <= line.length; ++k)
        sum += stripFont.advanceWidth[line.at(k)];
    return sum;
}

// Every page of the run is in the output folder, whole.
inline void checkPagesWritten() {
    for (int32_t page = 1; page <= flowState.pageNumber; ++page) {
        ShortString name;
        composePageFileName(page, settings.pageFormat, name);
        char path[ShortString::capacity + 1];
        name.copyTerminated(path);
        struct stat status;
        if (stat(path, &status) != 0) fail("a page file is missing");
        if (status.st_size != off_t(bmpPageLength())) fail("a page file is not whole");
    }
}

inline void drawOneMoreLine(const uint8_t* header, const uint8_t* text, size_t textSize) {
    flowState.penX = int32_t(littleEndian(header + 46, 4) & 0x1FFFF);
    flowState.penY = int32_t(littleEndian(header + 50, 4) & 0x7FFFFFFF);
    ShortString line;
    for (size_t k = 0; k < textSize && k < size_t(ShortString::capacity); ++k)
        line.append(text[k]);
    const int32_t penX = flowState.penX;
    const int32_t penY = flowState.penY;
    drawLine(line);
    if (flowState.penX != penX + widthOf(line)) fail("drawLine moved the pen by the wrong width");
    if (flowState.penY != penY) fail("drawLine moved the pen down");
}

// The code point of a UTF-8 sequence of `length` bytes whose lead is `lead`, its later bytes
// all `later` (a made-up end of a cut sequence); -1 when it is no character RFC 3629 allows.
inline int64_t utf8CodePoint(const uint8_t* bytes, size_t present, size_t length, uint8_t later) {
    static const int64_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    int64_t point = bytes[0] & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = k < present ? bytes[k] : later;
        if ((next & 0xC0) != 0x80) return -1;
        point = point << 6 | (next & 0x3F);
    }
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return -1;
    return point;
}

// Without a mark: the first 64 KiB decode as UTF-8 (a sequence cut by their end counts when
// some ending of it would be a character) and hold at least 16 whole characters of two bytes or
// more.
inline bool plainlyUtf8(const uint8_t* text, size_t size) {
    const size_t window = size < 64 * 1024 ? size : 64 * 1024;
    int multiByte = 0;
    for (size_t at = 0; at < window;) {
        const uint8_t lead = text[at];
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC0 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF8 ? 4
                                            : 0;
        if (length == 0) return false;
        if (length == 1) {
            ++at;
            continue;
        }
        const size_t present = window - at < length ? window - at : length;
        if (utf8CodePoint(text + at, present, length, 0x80) < 0 &&
            (present == length || utf8CodePoint(text + at, present, length, 0xBF) < 0))
            return false;
        if (present == length) ++multiByte; // a cut one is no whole character
        at += length;
    }
    return multiByte >= 16;
}

// The rule for a text refused as plainly not single-byte, written again from its words: UTF-8's
// byte order mark, or a UTF-16 one followed by units whose high bytes take at most four values
// over the first 256 units, among which is a blank, a CR or an LF, or UTF-8 without a mark.
inline bool plainlyNotSingleByte(const uint8_t* text, size_t size) {
    if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) return true;
    if (plainlyUtf8(text, size)) return true;
    if (size < 2 || !((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF)))
        return false;
    const bool little = text[0] == 0xFF;
    bool seen[256] = {};
    int distinct = 0;
    bool blankOrLineEnd = false;
    for (size_t i = 0; i < 256 && 3 + 2 * i < size; ++i) {
        const uint8_t first = text[2 + 2 * i];
        const uint8_t second = text[3 + 2 * i];
        const auto unit = uint16_t(little ? first | second << 8 : first << 8 | second);
        if (!seen[unit >> 8]) ++distinct;
        seen[unit >> 8] = true;
        blankOrLineEnd = blankOrLineEnd || unit == 32 || unit == 13 || unit == 10;
    }
    return distinct <= 4 && blankOrLineEnd;
}

inline void flowTextFromBytes(const uint8_t* data, size_t size) {
    if (size < flowHeaderSize) return;
    clearPageRaster();
    recordingDrawnLines = false;
    const uint8_t* header = data;
    const uint8_t* text = data + flowHeaderSize;
    const size_t textSize = size - flowHeaderSize;
    takeFlowSettings(header);
    settings.typesetting = uint8_t(((header[45] & flagJustify) != 0 ? typesetJustify : 0) |
                                   ((header[45] & flagHyphens) != 0 ? typesetHyphens : 0));
    makeFont(header, text, textSize);
    writeInputFile("text.txt", text, textSize);
    const int64_t firstLineBottom = int64_t(settings.textTop) + stripFont.fontHeight - 1;
    const bool noRoom = firstLineBottom > settings.textBottom;
    expectedOutcome =
        noRoom || plainlyNotSingleByte(text, textSize) ? Outcome::runError : Outcome::returns;

    requireRoomForALine();
    if (noRoom) fail("settings with no room for a line were taken");
    startFlowState();
    drawnLineCount = 0;
    recordingDrawnLines = true;
    choosePageThreads(0, false); // every page drawn and written on this thread, as it comes
    startPagePipeline();
    flowText();
    if (expectedOutcome != Outcome::returns) fail("a text plainly not single-byte was taken");
    recordingDrawnLines = false;
    pageFinished(flowState.pageNumber);
    pagesFinished();
    if (settings.typesetting == 0)
        checkDrawnLines(text, textSize);
    else
        checkTypesetLines(text, textSize);
    if (flowState.pendingWidth != uint16_t(widthOf(flowState.pendingLine)))
        fail("pendingWidth differs from the widths of pendingLine");
    checkPagesWritten();
    drawOneMoreLine(header, text, textSize);
}

} // namespace fuzzing
