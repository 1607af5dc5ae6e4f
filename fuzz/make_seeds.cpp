// Writes seed corpora for the fuzz targets: small strip fonts, settings files made from the
// converter's own default file, and flow inputs with default and hostile settings.
//   veltrana_fuzz_seeds <folder>   makes <folder>/strip_font, settings_file and text_flow
#include "font/strip_font_file.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/seed_files.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes the low `size` bytes of `value` over bytes already in `out`, lowest first: 2294 (0x08F6)
// put at 4 with size 2 stores F6 at 4 and 08 at 5. The string is never grown, so it must already
// reach at + size, and `size` may be at most 4, the width of `value`.
void put(std::string& out, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        out[at + size_t(i)] = char(value >> (8 * i));
}

// A strip font whose glyph pixels follow a pattern of their own, for the seeds that set no ink.
StripFontImage patternFont() {
    StripFontImage font;
    font.ink = [](int code, int row, int column) { return (code + row + column) % 3 == 0; };
    return font;
}

// One image object is changed and written again for several seeds, so each setting stays in force
// until a later line replaces it. Moving a block changes the seeds after it.
void makeFontSeeds() {
    StripFontImage example; // the blank 3 wide, "!" 4 wide, 7 x 3
    example.widths = {3, 4};
    example.ink = [](int code, int, int column) { return code == 33 && column == 2; };
    writeSeed("strip_font", "two-glyphs", example.file());
    std::string shorter = example.file();
    shorter.resize(shorter.size() - 2);
    writeSeed("strip_font", "two-glyphs-short", shorter);

    StripFontImage uniform = patternFont();
    uniform.widths.assign(223, 2);
    uniform.height = 5;
    writeSeed("strip_font", "uniform-2x5", uniform.file());
    std::string cut = uniform.file(); // ends with the marker row, before its padding,
                                      // which is then passed by a seek
    cut.resize(1078 + 223 * 2);
    writeSeed("strip_font", "cut-after-marker-row", cut);
    // Codes count up from the blank, 32, so 223 widths end at code 254 and the 224th belongs to
    // 255.
    uniform.widths.assign(224, 1); // code 255 too
    uniform.height = 4;
    writeSeed("strip_font", "with-code-255", uniform.file());
    uniform.widths.assign(223, 5);
    // A row is 223 x 5 = 1115 pixels, and 20 rows give 22300 bytes against the buffer's 16384.
    uniform.height = 20; // more pixel data than the loader's 16 KiB buffer
    writeSeed("strip_font", "uniform-5x20", uniform.file());
    uniform.widths.assign(30, 5);
    uniform.height = 16;
    writeSeed("strip_font", "thirty-5x16", uniform.file());

    StripFontImage broken = patternFont();
    broken.widths = {1, 2, 3, 4, 5, 6};
    broken.trailingPixels = 3; // the cells do not cover the rows
    broken.height = 6;
    writeSeed("strip_font", "uncovered", broken.file());
    // Back to full cover, so that the next two seeds test the height alone.
    broken.trailingPixels = 0;
    broken.height = -6; // a top-down image
    writeSeed("strip_font", "top-down", broken.file());
    broken.height = 1;
    writeSeed("strip_font", "height-1", broken.file());
    StripFontImage widest = patternFont();
    widest.widths = {50, 1};
    widest.height = 51;
    writeSeed("strip_font", "widest-highest", widest.file());
}

// Gives the bytes unchanged, with line ends as they are on disk; a file that is missing or empty
// gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The default file as the converter writes it: readSettings in an empty folder creates it.
std::string defaultSettingsFile() {
    // An array, not a pointer to a literal, because mkdtemp writes the folder's real name over the
    // X's.
    char pattern[] = "/tmp/veltrana-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::exit(1);
    char previous[4096];
    // readSettings takes no path, so the whole process moves into the empty folder for the call.
    // The old folder is kept to return to: the seed folder may be a relative path, which writeSeed
    // must resolve from where the program was started.
    if (getcwd(previous, sizeof previous) == nullptr || chdir(pattern) != 0) std::exit(1);
    readSettings();
    const std::string bytes = readFile(settingsFileName);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(settingsFileName);
    if (chdir(previous) != 0) std::exit(1);
    rmdir(pattern);
    return bytes;
}

// Splits at CR LF and drops the line ends; empty lines are kept, so "a\r\n\r\n" gives "a" and "".
// The text must end with CR LF.
std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < file.size()) {
        const size_t end = file.find("\r\n", start);
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Puts `end` after the last line too, so joining the result of linesOf with CR LF gives back the
// same bytes.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const std::string& line : lines)
        out += line + end;
    return out;
}

void makeSettingsSeeds() {
    const std::string defaults = defaultSettingsFile();
    const std::vector<std::string> lines = linesOf(defaults);
    writeSeed("settings_file", "default", defaults);
    writeSeed("settings_file", "cr-only", joined(lines, "\r"));
    writeSeed("settings_file", "lf-only", joined(lines, "\n"));
    writeSeed("settings_file", "no-last-line-end", defaults.substr(0, defaults.size() - 2));
    const struct {
        const char* name;
        // Counted from 1, as in the settings file; the loop below takes 1 off for the index. The
        // default file must have at least as many lines as the largest number here, 34.
        int line;
        const char* value;
    } edits[] = {
        {"hex-spacing", 4, "$F"},        {"binary-colour", 6, "%11111111"},
        {"tab-blank", 14, "\t 5"},       {"minus-one", 16, "-1"},
        {"minimum", 18, "-2147483648"},  {"too-big", 27, "2147483648"},
        {"trailing-blank", 4, "15 "},    {"empty-value", 34, ""},
        {"sign-mark", 10, "-$FFFFFFFF"}, {"decimal-point", 28, "15.0"},
        {"empty-font-name", 2, ""},
    };
    for (const auto& edit : edits) {
        // A fresh copy each time, so that a seed differs from the default file in one line only.
        std::vector<std::string> changed = lines;
        changed[size_t(edit.line - 1)] = edit.value;
        writeSeed("settings_file", edit.name, joined(changed, "\r\n"));
    }
    const struct {
        const char* name;
        const char* format;
        const char* columns;
    } optional[] = {
        {"format-png", "PNG", ""},          {"format-jpeg-quality", " jpg 75 ", "4"},
        {"format-note", "notes here", "x"}, {"format-refused", "PNG 1", ""},
        {"columns-refused", "", "9"},       {"columns-one", "bmp", "1"},
    };
    for (const auto& extra : optional) {
        std::vector<std::string> changed = lines;
        // Settings are found by line number, so empty lines hold the places between them. After a
        // default file of n lines, the format is line n + 2 and the columns line n + 4.
        changed.insert(changed.end(), {"", extra.format, "", extra.columns});
        writeSeed("settings_file", extra.name, joined(changed, "\r\n"));
    }
    const struct {
        const char* name;
        const char* width;
        const char* height;
    } pageSizes[] = {
        {"page-size", "1366", "768"},           {"page-size-smallest", "64", "$40"},
        {"page-size-notes", "wide", "tall"},    {"page-size-refused", "4097", "768"},
        {"page-size-half", "1080", "portrait"},
    };
    for (const auto& size : pageSizes) {
        std::vector<std::string> changed = lines;
        // Seven empty lines put the width on line n + 8 and the height on line n + 9, with the
        // format and columns lines left empty.
        changed.insert(changed.end(), {"", "", "", "", "", "", "", size.width, size.height});
        writeSeed("settings_file", size.name, joined(changed, "\r\n"));
    }
    std::vector<std::string> longName = lines;
    longName[1] = std::string(300, 'n');
    writeSeed("settings_file", "long-font-name", joined(longName, "\r\n"));
}

// The settings in front of the text of a flow seed. bytes() fixes their offsets, 54 bytes in all,
// which must agree with what the flow target reads and fit in flowHeaderSize.
struct FlowHeader {
    uint16_t lineSpacing = 15, textTop = 5, textBottom = 2294;
    // With `right` below, columns are 373 or 374 pixels wide, the last one 360. At 7 pixels a
    // glyph, 374 holds 53 glyphs.
    uint16_t left[8] = {5, 410, 794, 1177, 1560, 1943, 2327, 2702};
    uint16_t right[8] = {379, 784, 1167, 1550, 1934, 2317, 2700, 3062};
    int32_t fontHeight = 16;
    uint8_t width = 7, widthStep = 0, inkPattern = 0, flags = 0;
    uint32_t penX = 100, penY = 200;

    std::string bytes() const {
        // Made at full length first, because put and the indexed writes below only overwrite.
        std::string out(fuzzing::flowHeaderSize, '\0');
        put(out, 0, lineSpacing, 2);
        put(out, 2, textTop, 2);
        put(out, 4, textBottom, 2);
        for (int c = 0; c < 8; ++c) {
            put(out, size_t(6 + 2 * c), left[c], 2);
            put(out, size_t(22 + 2 * c), right[c], 2);
        }
        // The cast keeps the bits of a negative height: -20 is stored as EC FF FF FF.
        put(out, 38, uint32_t(fontHeight), 4);
        out[42] = char(width);
        out[43] = char(widthStep);
        out[44] = char(inkPattern);
        out[45] = char(flags);
        put(out, 46, penX, 4);
        put(out, 50, penY, 4);
        return out;
    }
};

// Each seed is a header followed directly by its text. The hostile ones start again from `normal`,
// so one seed's settings do not leak into the next, except where two seeds share a header on
// purpose.
void makeFlowSeeds() {
    const std::string prose = "The quick brown fox jumps over the lazy dog.\rA second paragraph "
                              "follows\r\n with a line feed, a\ttab and \xFF\xE0\xE1.\r\r";
    std::string words;
    // Every seventh word ends its paragraph: word6, word13 and so on.
    for (int i = 0; i < 40; ++i)
        words += "word" + std::to_string(i) + (i % 7 == 6 ? "\r" : " ");
    FlowHeader normal;
    writeSeed("text_flow", "default", normal.bytes() + prose);
    writeSeed("text_flow", "words", normal.bytes() + words);
    writeSeed("text_flow", "empty", normal.bytes());
    // 200 glyphs of 7 pixels make 1400, far wider than any column, with no blank to break at.
    writeSeed("text_flow", "long-word", normal.bytes() + std::string(200, 'm'));
    writeSeed("text_flow", "tabs", normal.bytes() + std::string(300, '\t') + "x\rY");
    // The typeset flow of line 40: soft hyphens, hyphens between letters, headings after empty
    // lines, paragraphs across narrow columns.
    FlowHeader typeset;
    typeset.flags = fuzzing::flagJustify | fuzzing::flagHyphens;
    std::string hyphenated;
    // The literals are split after \xAD because a hex escape takes in every hex digit that
    // follows, and the "b" of "ble" is one. Rounds 0, 9, 18 and so on open with a heading; every
    // fifth has a hyphen between letters, the others a no-break space (A0).
    for (int i = 0; i < 60; ++i)
        hyphenated += std::string(i % 9 == 0 ? "\r\rHead\r" : "") +
                      "syl\xAD"
                      "la\xAD"
                      "ble" +
                      (i % 5 == 0 ? "-word " : "\xA0") + "wo ";
    writeSeed("text_flow", "typeset", typeset.bytes() + hyphenated);
    FlowHeader narrow = typeset;
    narrow.textBottom = 130;
    // The first column is now 75 pixels wide, ten glyphs, and the second 90, twelve glyphs; the
    // other six keep their widths.
    narrow.right[0] = 80;
    narrow.right[1] = 500;
    writeSeed("text_flow", "typeset-narrow", narrow.bytes() + hyphenated + prose);
    // Hyphens without justifying, in the same narrow columns.
    narrow.flags = fuzzing::flagHyphens;
    writeSeed("text_flow", "hyphens-ragged", narrow.bytes() + words + hyphenated);
    // Texts that begin like UTF-8 or UTF-16 with a byte order mark: refused or taken.
    writeSeed("text_flow", "utf8-mark", normal.bytes() + "\xEF\xBB\xBF" + prose);
    // The length is given because the text holds zero bytes: without it the string would end after
    // "H". The 14 bytes are the mark and six little-endian units.
    writeSeed("text_flow", "utf16-mark",
              normal.bytes() + std::string("\xFF\xFEH\0i\0 \0\x3F\x04\r\0\n\0", 14));
    writeSeed("text_flow", "cp1251-starting-ff-fe", normal.bytes() + "\xFF\xFE" + prose);

    FlowHeader hostile = normal;
    hostile.lineSpacing = 0;
    writeSeed("text_flow", "spacing-0", hostile.bytes() + prose);
    hostile = normal;
    for (int c = 0; c < 8; ++c)
        hostile.right[c] = uint16_t(hostile.left[c] + 900); // columns past the page
    // Set after the loop, so the last column still ends at 2702 + 900 = 3602.
    hostile.left[7] = 3070;
    writeSeed("text_flow", "past-right-edge", hostile.bytes() + words);
    hostile = normal;
    for (int c = 0; c < 8; ++c)
        hostile.right[c] = uint16_t(hostile.left[c] - 10); // negative widths
    writeSeed("text_flow", "negative-widths", hostile.bytes() + words);
    hostile = normal;
    hostile.textBottom = 65535; // past the page
    hostile.lineSpacing = 700;
    writeSeed("text_flow", "past-bottom", hostile.bytes() + words);
    hostile = normal;
    hostile.textTop = 2280;
    hostile.textBottom = 2295;
    hostile.lineSpacing = 1;
    writeSeed("text_flow", "one-line-columns", hostile.bytes() + words);
    std::string manyWords;
    for (int i = 0; i < 200; ++i)
        manyWords += "w" + std::to_string(i) + (i % 11 == 10 ? "\r" : " ");
    // The same header as the seed before, with enough text to go through many columns.
    writeSeed("text_flow", "one-line-columns-pages", hostile.bytes() + manyWords);
    hostile = normal;
    hostile.textTop = 0;
    hostile.textBottom = 60; // four lines a column
    for (int c = 0; c < 8; ++c)
        hostile.right[c] = uint16_t(hostile.left[c] + 49); // seven glyphs a line
    writeSeed("text_flow", "small-columns-pages", hostile.bytes() + manyWords);
    hostile = normal;
    // Only 4 rows are left above textBottom, for a font 16 high.
    hostile.textTop = 2290; // no line fits
    writeSeed("text_flow", "no-room", hostile.bytes() + prose);
    hostile = normal;
    // drawLineInto draws no rows for a height of 1 or less but still moves the pen by the widths.
    hostile.fontHeight = -20; // a top-down font
    writeSeed("text_flow", "top-down-font", hostile.bytes() + prose);
    hostile = normal;
    hostile.fontHeight = 51;
    hostile.width = 50;
    // The text gets two FF bytes at its end so that code 255 is used with its width.
    hostile.flags = fuzzing::flagCode255HasWidth;
    writeSeed("text_flow", "largest-cells", hostile.bytes() + prose + "\xFF\xFF");
    hostile = normal;
    hostile.width = 0;
    hostile.widthStep = 3;
    hostile.flags = fuzzing::flagWidthsFromText;
    writeSeed("text_flow", "widths-from-text", hostile.bytes() + words);
    hostile = normal;
    // Two pixels short of the last column's right edge, so a 7 pixel glyph runs over it; penY lies
    // below textBottom.
    hostile.penX = 3060;
    hostile.penY = 2300;
    writeSeed("text_flow", "pen-at-corner", hostile.bytes() + prose);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Must be set before any maker runs, as writeSeed builds its paths from it.
    seedFolder = argv[1];
    // Makes one level only, so the parent must exist. A folder already there is kept, and seeds of
    // the same name are overwritten.
    mkdir(seedFolder.c_str(), 0777);
    makeFontSeeds();
    makeSettingsSeeds();
    makeFlowSeeds();
    return 0;
}
