// The settings file: the default file, the number syntax and how values are stored.
#include "test_support.h"

#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <sys/stat.h>

using SettingsFile = InTempDir;
using SettingsFileDeathTest = InTempDir;

namespace {

// The text a run should leave on disk when it writes the defaults itself, so tests compare it with
// the file byte for byte.
std::string defaultFile() {
    return joinLines(defaultSettingsLines());
}

void writeSettingsWith(int lineNumber, const std::string& text) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines[size_t(lineNumber - 1)] = text;
    writeWholeFile("veltrana.ini", joinLines(lines));
}

} // namespace

// parseNumber returns 0 for accepted text and otherwise the position, counted from 1, of the first
// character that cannot stand. Leading blanks and tabs pass, but a trailing blank is a fault: "15
// " gives 3. Text that stops too soon is faulted one past its end, so "" gives 1 and "-" gives 2.
// Hexadecimal digits fill a 32-bit pattern, which makes $FFFFFFFF equal to -1, and the ninth digit
// of $1FFFFFFFF drops out at the top. A decimal number that overflows is faulted instead:
// "2147483648" gives 10, its last digit.
TEST(ParseNumber, AcceptsTheSyntaxAndPointsAtTheFirstFault) {
    const struct {
        const char* text;
        int32_t value;
        int32_t errorPosition;
    } cases[] = {
        {"15", 15, 0},
        {" 15", 15, 0},
        {"\t15", 15, 0},
        {"+15", 15, 0},
        {"015", 15, 0},
        {"$F", 15, 0},
        {"$0f", 15, 0},
        {"%1111", 15, 0},
        {"-15", -15, 0},
        {"$FFFFFFFF", -1, 0},
        {"$1FFFFFFFF", -1, 0},
        {"-2147483648", INT32_MIN, 0},
        {"2147483647", INT32_MAX, 0},
        {"-$10", -16, 0},
        {"15 ", 0, 3},
        {"1 5", 0, 2},
        {"- 15", 0, 2},
        {"0x0F", 0, 2},
        {"15.0", 0, 3},
        {"$G", 0, 2},
        {"%102", 0, 4},
        {"2147483648", 0, 10},
        {" -2147483648", 0, 12},
        {"", 0, 1},
        {"-", 0, 2},
        {"$", 0, 2},
        {"   ", 0, 4},
        {"+-1", 0, 2},
        {"\n15", 0, 1},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        const int32_t position = parseNumber(shortString(c.text), value);
        EXPECT_EQ(position, c.errorPosition) << '"' << c.text << '"';
        // The value is compared for accepted text alone; the 0 in the rows with a fault is a
        // filler and promises nothing about what parseNumber leaves there.
        if (c.errorPosition == 0) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// With no file present, one call to readSettings must both create the file and fill the settings
// from the same defaults, so the test checks the bytes on disk and the fields in memory.
TEST_F(SettingsFile, MissingFileIsWrittenWithTheDefaultsAndReadBack) {
    readSettings();
    const std::string written = readWholeFile("veltrana.ini");
    // The fixed size guards the expected text itself: if defaultSettingsLines() and the program
    // changed in the same way, the comparison below would still pass, but this would not.
    EXPECT_EQ(written.size(), 451u);
    EXPECT_EQ(written, defaultFile());
    EXPECT_EQ(toStdString(settings.fontFileName), "TimesNewRoman13.mzf");
    EXPECT_EQ(settings.lineSpacing, 15);
    // Each channel is a byte of at most 255, so a sum of 765 is reached by 255, 255, 255 and by no
    // other mix. In the same way the text colour's sum of 0 means three zeros.
    EXPECT_EQ(settings.backgroundColour[0] + settings.backgroundColour[1] +
                  settings.backgroundColour[2],
              765);
    EXPECT_EQ(settings.textColour[0] + settings.textColour[1] + settings.textColour[2], 0);
    EXPECT_EQ(settings.textTop, 5);
    EXPECT_EQ(settings.textBottom, 2294);
    // Column i runs from left[i] to right[i], and each column starts to the right of where the one
    // before it ends: the first ends at 379 and the second starts at 410.
    const uint16_t left[] = {5, 410, 794, 1177, 1560, 1943, 2327, 2702};
    const uint16_t right[] = {379, 784, 1167, 1550, 1934, 2317, 2700, 3062};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(settings.columnLeft[i], left[i]);
        EXPECT_EQ(settings.columnRight[i], right[i]);
    }
    resetRunRecords();
    readSettings(); // the next run reads the same file
    // A file that exists is read and never rewritten, so the second run must leave the same bytes.
    EXPECT_EQ(readWholeFile("veltrana.ini"), written);
    EXPECT_EQ(settings.columnRight[7], 3062);
}

TEST_F(SettingsFile, ValuesAreStoredInTheirLowBits) {
    const struct {
        int line;
        const char* text;
        int stored;
        // The pointer has lost its type, so isByte must agree with the field's real width; a wrong
        // flag would compare one byte of a 16-bit field, or a colour together with its neighbour.
        const void* field;
        bool isByte;
    } cases[] = {
        {6, "-1", 255, &settings.backgroundColour[0], true},
        {7, "256", 0, &settings.backgroundColour[1], true},
        {8, "300", 44, &settings.backgroundColour[2], true},
        {4, "-1", 65535, &settings.lineSpacing, false},
        {4, "65536", 0, &settings.lineSpacing, false},
        {4, "-2147483648", 0, &settings.lineSpacing, false},
        {4, "\t$f", 15, &settings.lineSpacing, false},
        {12, "10", 10, &settings.textColour[2], true},
        {25, "100", 100, &settings.columnLeft[7], false},
        {34, "1", 1, &settings.columnRight[7], false},
    };
    for (const auto& c : cases) {
        resetRunRecords();
        writeSettingsWith(c.line, c.text);
        readSettings();
        // Both branches widen to int, so a failed comparison prints a number and not a character.
        const int stored = c.isByte ? *static_cast<const uint8_t*>(c.field)
                                    : *static_cast<const uint16_t*>(c.field);
        EXPECT_EQ(stored, c.stored) << "line " << c.line << " \"" << c.text << '"';
    }
}

TEST_F(SettingsFile, FontNameIsTakenAsItStands) {
    const std::string longName(300, 'n');
    const struct {
        std::string line;
        std::string name;
    } cases[] = {
        {"  my font.mzf ", "  my font.mzf "},
        {"", ""},
        {longName, longName.substr(0, 255)}, // the rest of the line is skipped
    };
    for (const auto& c : cases) {
        resetRunRecords();
        writeSettingsWith(2, c.line);
        readSettings();
        EXPECT_EQ(toStdString(settings.fontFileName), c.name);
        EXPECT_EQ(settings.lineSpacing, 15);
    }
}

// Values are found by line number and not by label, so a reworded label changes nothing. A CR
// alone ends a line, and the last line needs no end at all.
TEST_F(SettingsFile, LineEndsAndLabelsDoNotMatter) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines[0] = "font name:";
    lines[3] = "20";
    const struct {
        std::string contents;
    } cases[] = {
        {joinLines(lines, "\r")},                                  // CR alone
        {joinLines(lines).substr(0, joinLines(lines).size() - 2)}, // no end after "3062"
        {joinLines(lines) + "line 35\r\nline 36\r\n"},             // lines after 34
    };
    for (const auto& c : cases) {
        resetRunRecords();
        writeWholeFile("veltrana.ini", c.contents);
        readSettings();
        EXPECT_EQ(settings.lineSpacing, 20);
        EXPECT_EQ(settings.columnRight[7], 3062);
    }
}

// Reading must not ask for write access, and a file that cannot be written must not be taken for a
// missing one. The 12 differs from the default 15 to tell the two apart.
TEST_F(SettingsFile, ReadOnlyFileReadsNormally) {
    writeSettingsWith(4, "12");
    chmod("veltrana.ini", 0444);
    readSettings();
    EXPECT_EQ(settings.lineSpacing, 12);
}

// A value line that does not parse ends the run with exit code 4 and a report of the file, the
// line, its text and the position from parseNumber. Nothing is repaired or replaced by a default.
TEST_F(SettingsFileDeathTest, BadValueEndsTheRunNamingTheFirstBadLine) {
    const struct {
        int line;
        // A std::string, because one case begins with a zero byte that would end a C string at
        // once. Its literal is split after \0, since \015 would be read as a single octal escape,
        // and its length of 3 is given by hand. The report shows that byte as \x00.
        std::string text;
        const char* report;
    } cases[] = {
        {4, "15 ",
         "RunError #106 at [0-9A-F]{8}\r\nbad value in settings file \"veltrana.ini\", "
         "line 4: \"15 \" is not a number \\(error at position 3\\)\r\n$"},
        {16, "15.0", "line 16: \"15.0\" is not a number \\(error at position 3\\)"},
        {34, "", "line 34: \"\" is not a number \\(error at position 1\\)"},
        {27, "2147483648", "line 27: \"2147483648\" is not a number \\(error at position 10\\)"},
        {6,
         std::string("\0"
                     "15",
                     3),
         "line 6: \"\\\\x0015\" is not a number \\(error at position 1\\)"},
    };
    for (const auto& c : cases) {
        writeSettingsWith(c.line, c.text);
        const std::string before = readWholeFile("veltrana.ini");
        // EXPECT_EXIT runs readSettings in a child process, so the exit and any settings it
        // changed do not touch this process, and the loop needs no resetRunRecords. Files are
        // shared with the child, which is why the comparison below can tell whether the failed run
        // altered veltrana.ini.
        EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4), c.report);
        EXPECT_EQ(readWholeFile("veltrana.ini"), before);
    }
}

TEST_F(SettingsFileDeathTest, ShortAndLineFeedFilesAreBadValues) {
    std::vector<std::string> lines = defaultSettingsLines();
    writeWholeFile("veltrana.ini", joinLines(lines, "\n"));
    EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                "line 4: \"\" is not a number .*; the file's lines end in LF alone, but each must "
                "end in CR LF");
    lines.resize(33);
    writeWholeFile("veltrana.ini", joinLines(lines));
    EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4), "RunError #106 .*\r\n.*line 34:");
}

TEST_F(SettingsFileDeathTest, UnreadableFileIsAnErrorNotReplaced) {
    // A directory of that name exists but cannot be opened as a file. This must end the run with
    // error 5 and not count as a missing file, which would set off the writing of defaults.
    mkdir("veltrana.ini", 0777);
    EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                "RunError #5 at [0-9A-F]{8}\r\ncannot open settings file \"veltrana.ini\": access "
                "denied");
    EXPECT_TRUE(listDirectory("veltrana.ini").empty());
}

namespace {

// The default file with lines 35 to 38 after it.
void writeSettingsWithOptional(const std::string& format, const std::string& columns) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines.insert(lines.end(), {"page format:", format, "columns:", columns});
    writeWholeFile("veltrana.ini", joinLines(lines));
}

} // namespace

TEST_F(SettingsFile, PageFormatAndColumnsComeFromLines36And38) {
    const struct {
        const char* format;
        const char* columns;
        PageFormat pageFormat;
        int quality;
        int columnsPerPage;
    } cases[] = {
        {"", "", PageFormat::bmp, defaultJpegQuality, 8},
        {"BMP", "8", PageFormat::bmp, defaultJpegQuality, 8},
        {"png", "", PageFormat::png, defaultJpegQuality, 8},
        {" \tPnG \t", "1", PageFormat::png, defaultJpegQuality, 1},
        {"JPEG", "4", PageFormat::jpeg, defaultJpegQuality, 4},
        {"jpg 75", " +4", PageFormat::jpeg, 75, 4},
        {"Jpeg\t1 ", "$8", PageFormat::jpeg, 1, 8},
        {"JPG   100", "%11", PageFormat::jpeg, 100, 3},
        // Notes: a first word that is no format, a line that does not begin like a number.
        {"my notes on this book", "eight columns, as always", PageFormat::bmp, defaultJpegQuality,
         8},
        {"PNGs are smaller", "x4", PageFormat::bmp, defaultJpegQuality, 8},
        // A format word that goes on with letters, or no format word at all.
        {"PNGX", "   ", PageFormat::bmp, defaultJpegQuality, 8},
        {"JPEGS 90", "", PageFormat::bmp, defaultJpegQuality, 8},
        {"Tiffany's book", "", PageFormat::bmp, defaultJpegQuality, 8},
        {"columns: 4", "", PageFormat::bmp, defaultJpegQuality, 8},
        {"PNG\xE8 JPEG", "", PageFormat::bmp, defaultJpegQuality, 8}, // PNG, then a Cyrillic letter
        {"\xE7\xE0\xEC\xE5\xF2\xEA\xE8 BMP", "", PageFormat::bmp, defaultJpegQuality, 8},
    };
    for (const auto& c : cases) {
        resetRunRecords();
        writeSettingsWithOptional(c.format, c.columns);
        readSettings();
        SCOPED_TRACE(std::string("line 36 \"") + c.format + "\", line 38 \"" + c.columns + "\"");
        EXPECT_EQ(settings.pageFormat, c.pageFormat);
        EXPECT_EQ(settings.jpegQuality, c.quality);
        EXPECT_EQ(settings.columnsPerPage, c.columnsPerPage);
    }
    // Without lines 35 to 38, or with only line 38 set, the rest stays as without them.
    resetRunRecords();
    writeWholeFile("veltrana.ini", joinLines(defaultSettingsLines()));
    readSettings();
    EXPECT_EQ(settings.pageFormat, PageFormat::bmp);
    EXPECT_EQ(settings.columnsPerPage, 8);
}

TEST_F(SettingsFileDeathTest, FormatOrColumnsThatGoWrongEndTheRunNamingTheirLine) {
    const struct {
        const char* format;
        const char* columns;
        const char* report;
    } cases[] = {
        {"PNG fast", "", "line 36: \"PNG fast\" has more after its page format"},
        {"bmp 8", "", "line 36: \"bmp 8\" has more after its page format"},
        {"JPEG 0", "", "line 36: \"JPEG 0\" has no JPEG quality from 1 to 100"},
        {"JPEG 101", "", "line 36: \"JPEG 101\" has no JPEG quality"},
        {"jpg 9 0", "", "line 36: \"jpg 9 0\" has no JPEG quality"},
        {"JPEG high", "", "line 36: \"JPEG high\" has no JPEG quality"},
        {"", "0", "line 38: \"0\" is not a number of columns from 1 to 8"},
        {"", "9", "line 38: \"9\" is not a number of columns from 1 to 8"},
        {"", "-1", "line 38: \"-1\" is not a number of columns"},
        {"", "4 columns", "line 38: \"4 columns\" is not a number of columns"},
        {"", "4 ", "line 38: \"4 \" is not a number of columns"},
        {"PNG x", "9", "line 36: \"PNG x\""}, // the first refused line is named
        // A format word followed at once by something other than a letter, or the name of an
        // image format veltrana does not write.
        {"JPEG90", "",
         "line 36: \"JPEG90\" is no page format; it takes BMP, PNG or JPEG followed "
         "by a blank and a quality"},
        {"JPEG-90", "", "line 36: \"JPEG-90\" is no page format; it takes BMP, PNG or JPEG"},
        {" JPEG: 90", "", "line 36: \" JPEG: 90\" is no page format; it takes"},
        {"JPG,85", "", "line 36: \"JPG,85\" is no page format"},
        {"PNG;", "", "line 36: \"PNG;\" is no page format"},
        {"png-ish pages", "", "line 36: \"png-ish pages\" is no page format"},
        {"BMP,", "4", "line 36: \"BMP,\" is no page format"},
        {"WEBP", "",
         "line 36: \"WEBP\" names an image format veltrana does not write; it takes "
         "BMP, PNG or JPEG followed by a blank and a quality"},
        {"tiff", "", "line 36: \"tiff\" names an image format"},
        {"TIF 90", "", "line 36: \"TIF 90\" names an image format"},
        {"Gif", "", "line 36: \"Gif\" names an image format"},
        {"HEIC", "", "line 36: \"HEIC\" names an image format"},
        {"heif", "", "line 36: \"heif\" names an image format"},
        {"AVIF", "", "line 36: \"AVIF\" names an image format"},
        {"jxl", "", "line 36: \"jxl\" names an image format"},
        {"WEBP:", "", "line 36: \"WEBP:\" names an image format"},
    };
    for (const auto& c : cases) {
        writeSettingsWithOptional(c.format, c.columns);
        const std::string before = readWholeFile("veltrana.ini");
        // The ^ makes "Error!" the very first output on stderr, so a stray message before it fails
        // the test as well.
        EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                    std::string("^Error!\r\nRunError #106 at [0-9A-F]{8}\r\nbad value in settings "
                                "file \"veltrana.ini\", ") +
                        c.report);
        EXPECT_EQ(readWholeFile("veltrana.ini"), before);
    }
    // A bad value line is reported before lines 36 and 38 are looked at.
    std::vector<std::string> lines = defaultSettingsLines();
    lines[3] = "x";
    lines.insert(lines.end(), {"", "PNG x", "", "9"});
    writeWholeFile("veltrana.ini", joinLines(lines));
    EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4), "line 4: \"x\" is not a number");
}

namespace {

// The default file with lines 35 to 38 empty and the typesetting on line 40.
void writeSettingsWithTypesetting(const std::string& typesetting) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines.insert(lines.end(), {"", "", "", "", "typesetting:", typesetting});
    writeWholeFile("veltrana.ini", joinLines(lines));
}

// A Windows-1251 file as Notepad saves it as "Unicode": each byte a UTF-16 unit (the Cyrillic
// letters А to я, Ё and ё at their code points), with or without the byte order mark.
std::string utf16FromWindows1251(const std::string& text, bool littleEndian, bool mark) {
    std::string out;
    // Appends one 16-bit unit in the chosen byte order. The mark 0xFEFF goes through it too,
    // giving the bytes FF FE in little-endian and FE FF in big-endian files.
    auto unit = [&](uint16_t value) {
        const char high = char(value >> 8);
        const char low = char(value & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    if (mark) unit(0xFEFF);
    for (const char c : text) {
        // Where char is signed, a Cyrillic byte is negative and would fail the comparison with
        // 0xC0, so it is made unsigned first.
        const auto byte = uint8_t(c);
        // The bytes 0xC0 to 0xFF map in one run to 0x410 to 0x44F: 0xE8 becomes 0x410 + 0x28 =
        // 0x438. Ё and ё lie outside that run and need their own cases. The last branch keeps the
        // byte's value, which is right for ASCII, CR and LF among it.
        unit(byte >= 0xC0   ? uint16_t(0x410 + byte - 0xC0)
             : byte == 0xA8 ? uint16_t(0x401)
             : byte == 0xB8 ? uint16_t(0x451)
                            : byte);
    }
    return out;
}

// The default file with lines 35 to 43 after it: lines 36 and 38 empty, then a label and the
// page's width and height.
void writeSettingsWithPageSize(const std::string& width, const std::string& height) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines.insert(lines.end(), {"", "", "", "", "", "", "page size:", width, height});
    writeWholeFile("veltrana.ini", joinLines(lines));
}

} // namespace

// Each word sets a flag, so order, case and repetition do not matter. The first word decides
// whether the line is a setting at all: "no JUSTIFY" is a note, and so is "hyphensx JUSTIFY",
// because the extra letter makes another word.
TEST_F(SettingsFile, TypesettingWordsComeFromLine40) {
    const struct {
        const char* line;
        uint8_t typesetting;
    } cases[] = {
        {"JUSTIFY", typesetJustify},
        {"hyphens", typesetHyphens},
        {"JUSTIFY HYPHENS", typesetJustify | typesetHyphens},
        {" \tHyphens\t\tjustify  ", typesetJustify | typesetHyphens},
        {"justify JUSTIFY Justify", typesetJustify},
        {"HYPHENS hyphens JUSTIFY hyphens", typesetJustify | typesetHyphens},
        // Notes: empty, or a first word that is neither.
        {"", 0},
        {" \t ", 0},
        {"HYPHENATE", 0},
        {"JUSTIFYING the lines", 0},
        {"hyphensx JUSTIFY", 0},
        {"\xED\xE0\xE1\xEE\xF0 JUSTIFY", 0}, // a Russian word first
        {"no JUSTIFY", 0},
    };
    for (const auto& c : cases) {
        resetRunRecords();
        writeSettingsWithTypesetting(c.line);
        readSettings();
        SCOPED_TRACE(std::string("line 40 \"") + c.line + "\"");
        EXPECT_EQ(settings.typesetting, c.typesetting);
        EXPECT_EQ(settings.pageFormat, PageFormat::bmp);
        EXPECT_EQ(settings.columnsPerPage, 8);
    }
    // Without line 40, as with only lines 35 to 38, the flow stays plain.
    resetRunRecords();
    writeSettingsWithOptional("PNG", "4");
    readSettings();
    EXPECT_EQ(settings.typesetting, 0);
}

// After a first word that is JUSTIFY or HYPHENS the line counts as a setting, and the rest must be
// those two words with blanks between them. A comma, a hyphen, a number or an unknown word ends
// the run, even where the first word alone would have been valid.
TEST_F(SettingsFileDeathTest, TypesettingThatGoesWrongEndsTheRunNamingLine40) {
    for (const char* line :
         {"JUSTIFY,", "HYPHENS;", "justify-hyphens", "JUSTIFY HYPHENATE", "HYPHENS, JUSTIFY",
          "JUSTIFY please", "hyphens 1", "JUSTIFY HYPHENS;"}) {
        writeSettingsWithTypesetting(line);
        // The line goes into the pattern unescaped, which works because none of these texts holds
        // a character that is special in a regular expression. A new case with one, such as a
        // bracket or a dot, would need escaping.
        EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                    std::string("^Error!\r\nRunError #106 at [0-9A-F]{8}\r\nbad value in settings "
                                "file \"veltrana.ini\", line 40: \"") +
                        line + "\" is not JUSTIFY and HYPHENS separated by blanks");
    }
}

// UTF-16 is recognised before any value is looked at, so the user is told how to save the file and
// not that some line is a bad number.
TEST_F(SettingsFileDeathTest, Utf16FileIsRefusedAndAUtf8MarkIsHarmless) {
    std::vector<std::string> latinLabel = defaultSettingsLines();
    // The files without a mark begin with this Latin label: its F is stored as 46 00 or 00 46, a
    // zero byte that the single-byte text does not have.
    latinLabel[0] = "Font file:";
    const struct {
        const char* name;
        // Held as std::string because UTF-16 text is full of zero bytes.
        std::string contents;
    } utf16Files[] = {
        {"little-endian with its mark", utf16FromWindows1251(defaultFile(), true, true)},
        {"big-endian with its mark", utf16FromWindows1251(defaultFile(), false, true)},
        {"little-endian, no mark", utf16FromWindows1251(joinLines(latinLabel), true, false)},
        {"big-endian, no mark", utf16FromWindows1251(joinLines(latinLabel), false, false)},
    };
    for (const auto& c : utf16Files) {
        SCOPED_TRACE(c.name);
        writeWholeFile("veltrana.ini", c.contents);
        EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                    "^Error!\r\nRunError #106 at [0-9A-F]{8}\r\nsettings file \"veltrana.ini\" is "
                    "UTF-16 \\(Unicode\\), not single-byte text: save it as ANSI\r\n$");
        EXPECT_EQ(readWholeFile("veltrana.ini"), c.contents);
    }
    // A UTF-8 mark before label line 1, with or without a Latin label, reads as ever.
    for (const std::string& file : {defaultFile(), joinLines(latinLabel)}) {
        resetRunRecords();
        writeWholeFile("veltrana.ini", "\xEF\xBB\xBF" + file);
        readSettings();
        EXPECT_EQ(settings.lineSpacing, 15);
        EXPECT_EQ(settings.columnRight[7], 3062);
    }
}

// Width and height count as a pair: two numbers set the page and two notes leave 3072 by 2304.
// Both limits, 64 and 4096, are allowed. The number syntax is parseNumber's, so "$400" is 1024 and
// "%1000000" is 64.
TEST_F(SettingsFile, PageSizeComesFromLines42And43OrStays3072By2304) {
    const struct {
        const char* width;
        const char* height;
        int32_t pageWidth, pageHeight;
    } cases[] = {
        {"1366", "768", 1366, 768},
        {" 1080", "\t2400", 1080, 2400},
        {"64", "64", 64, 64},
        {"4096", "+4096", 4096, 4096},
        {"$400", "%1000000", 1024, 64}, // the number syntax of every
                                        // value line
        {"", "", 3072, 2304},           // two notes
        {"wide", "tall", 3072, 2304},
        {"x 1366", " (768)", 3072, 2304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line 42 \"") + c.width + "\", line 43 \"" + c.height + "\"");
        writeSettingsWithPageSize(c.width, c.height);
        resetRunRecords();
        readSettings();
        EXPECT_EQ(pageSize.width, c.pageWidth);
        EXPECT_EQ(pageSize.height, c.pageHeight);
        // A BMP row is padded to a multiple of 4 bytes; the raster's rows are laid out so.
        EXPECT_EQ(pageSize.rowBytes, (uint32_t(c.pageWidth) + 3) / 4 * 4);
        // For 1366 by 768 a row takes (1366 + 3) / 4 * 4 = 1368 bytes, and the page 1368 * 768 =
        // 1050624. Using the width in place of rowBytes would come out too small wherever the
        // width is no multiple of 4.
        EXPECT_EQ(pageSize.bytes, pageSize.rowBytes * uint32_t(c.pageHeight));
    }
    // A file without lines 41 to 43, after one that had them, gives the page of today.
    writeWholeFile("veltrana.ini", joinLines(defaultSettingsLines()));
    readSettings();
    EXPECT_EQ(pageSize.width, 3072);
    EXPECT_EQ(pageSize.height, 2304);
}

TEST_F(SettingsFileDeathTest, PageSizeOutOfRangeOrWithoutItsPartnerEndsTheRunNamingTheLine) {
    const struct {
        const char* width;
        const char* height;
        // This is a regular expression, so the $ of "$1001" is escaped; left bare it would mean
        // the end of the text. The value itself is 4097, one past the limit.
        const char* report;
    } cases[] = {
        {"63", "768", "line 42: \"63\" is not a page width from 64 to 4096 pixels"},
        {"4097", "768", "line 42: \"4097\" is not a page width from 64 to 4096 pixels"},
        {"-1366", "768", "line 42: \"-1366\" is not a page width"},
        {"1366 px", "768", "line 42: \"1366 px\" is not a page width"},
        {"1366 ", "768", "line 42: \"1366 \" is not a page width"},
        {"1366", "0", "line 43: \"0\" is not a page height from 64 to 4096 pixels"},
        {"1366", "$1001", "line 43: \"\\$1001\" is not a page height"},
        {"1366", "768x", "line 43: \"768x\" is not a page height"},
        {"99999", "x", "line 42: \"99999\" is not a page width"}, // the number's fault first
        // A number with a note on the other line: the note's line is named.
        {"1366", "", "line 43: \"\" is no page height, but line 42 gives the page's width"},
        {"1366", "tall", "line 43: \"tall\" is no page height"},
        {"", "768", "line 42: \"\" is no page width, but line 43 gives the page's height"},
        {"wide", "768", "line 42: \"wide\" is no page width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line 42 \"") + c.width + "\", line 43 \"" + c.height + "\"");
        writeSettingsWithPageSize(c.width, c.height);
        EXPECT_EXIT(readSettings(), testing::ExitedWithCode(4),
                    std::string("^Error!\r\nRunError #106 at [0-9A-F]{8}\r\nbad value in settings "
                                "file \"veltrana.ini\", ") +
                        c.report);
    }
    // Only the first 43 lines count: a line 44 is never read.
    std::vector<std::string> lines = defaultSettingsLines();
    lines.insert(lines.end(), {"", "", "", "", "", "", "", "800", "600", "x"});
    writeWholeFile("veltrana.ini", joinLines(lines));
    resetRunRecords();
    readSettings();
    EXPECT_EQ(pageSize.width, 800);
}
