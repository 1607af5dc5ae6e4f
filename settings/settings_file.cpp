#include "settings/settings_file.h"

#include "settings/default_settings.h"

#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "fileio/text_file.h"
#include "page/page_formats.h"
#include "page/page_raster.h"

Settings settings;

namespace {

enum class LineKind : uint8_t { label, fontName, value8, value16 };

// How line n of the file is read; what it holds when the file is written is
// defaultSettingsLines[n - 1].
struct SettingsLine {
    LineKind kind;
    void* field; // where a value line is stored
};

constexpr SettingsLine label() {
    return {LineKind::label, nullptr};
}
constexpr SettingsLine byteValue(uint8_t* field) {
    return {LineKind::value8, field};
}
constexpr SettingsLine wordValue(uint16_t* field) {
    return {LineKind::value16, field};
}

static_assert(defaultSettingsLineCount == settingsLineCount);

const SettingsLine settingsLines[settingsLineCount] = {
    label(),
    {LineKind::fontName, &settings.fontFileName},
    label(),
    wordValue(&settings.lineSpacing),
    label(),
    byteValue(&settings.backgroundColour[0]),
    byteValue(&settings.backgroundColour[1]),
    byteValue(&settings.backgroundColour[2]),
    label(),
    byteValue(&settings.textColour[0]),
    byteValue(&settings.textColour[1]),
    byteValue(&settings.textColour[2]),
    label(),
    wordValue(&settings.textTop),
    label(),
    wordValue(&settings.textBottom),
    label(),
    wordValue(&settings.columnLeft[0]),
    wordValue(&settings.columnLeft[1]),
    wordValue(&settings.columnLeft[2]),
    wordValue(&settings.columnLeft[3]),
    wordValue(&settings.columnLeft[4]),
    wordValue(&settings.columnLeft[5]),
    wordValue(&settings.columnLeft[6]),
    wordValue(&settings.columnLeft[7]),
    label(),
    wordValue(&settings.columnRight[0]),
    wordValue(&settings.columnRight[1]),
    wordValue(&settings.columnRight[2]),
    wordValue(&settings.columnRight[3]),
    wordValue(&settings.columnRight[4]),
    wordValue(&settings.columnRight[5]),
    wordValue(&settings.columnRight[6]),
    wordValue(&settings.columnRight[7]),
};

TextFile settingsFile;

// The first value line that did not convert, for the report.
struct BadValue {
    int lineNumber; // 0 while every value converted
    ShortString text;
    int32_t errorPosition;
};
BadValue badValue;

// Line ends seen while reading, for the report: an LF inside a line read is the end of a line of
// the file that ends in LF alone.
struct LineEnds {
    int lineFeedLines;      // lines of the file that end in LF alone
    int firstLineFeed;      // the first of them, by line of the file; 0 while none
    bool sawCarriageReturn; // a line read ended at a CR
};
LineEnds lineEnds;

// The optional lines after the 34: a label, the page format, a label, the number of columns,
// and from line 41 a label, the page's width and its height.
constexpr int formatLine = 36;
constexpr int columnsLine = 38;
constexpr int typesettingLine = 40;
constexpr int pageWidthLine = 42;
constexpr int pageHeightLine = 43;
constexpr int optionalLinesEnd = 43;

bool isBlank(uint8_t c) {
    return c == ' ' || c == '\t';
}

// The first position from `at` on, up to `last`, that holds no blank; last + 1 when none does.
int skipBlanks(const ShortString& text, int at, int last) {
    while (at <= last && isBlank(text.at(at)))
        ++at;
    return at;
}

uint8_t upperCase(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
}

// The bytes from `from` to `to` (1-based, `to` included) equal `word`, letters in either case.
bool sameWord(const ShortString& text, int from, int to, const char* word) {
    int k = 0;
    for (int at = from; at <= to; ++at, ++k)
        if (word[k] == '\0' || upperCase(text.at(at)) != uint8_t(word[k])) return false;
    return word[k] == '\0';
}

int digitValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

void writeDefaultFile() {
    TextFile& file = settingsFile;
    createForWriting(file);
    checkIo();
    for (const char* line : defaultSettingsLines) {
        writeChars(file, line);
        writeLineEnd(file);
        checkIo();
    }
    openForReading(file);
    checkIo();
}

// Opens the file, writing the defaults only when it does not exist at all: an existing file
// that cannot be read is never replaced.
void openOrCreate() {
    TextFile& file = settingsFile;
    assignFile(file, settingsFileName, "settings file");
    openForReading(file);
    const int32_t outcome = takeIoResult();
    if (outcome == codeFileNotFound) {
        writeDefaultFile();
    } else if (outcome != 0) {
        failIo(outcome, IoOperation::open, file);
        checkIo();
    }
}

// A settings file saved as UTF-16 (Notepad's "Unicode") is refused at its first line, which
// starts with a UTF-16 byte order mark or holds a zero byte in every second place (the high
// bytes of Latin letters and digits, before or after each of them). A UTF-8 mark is harmless:
// it stands on label line 1, which is skipped unread.
void refuseUtf16File(const ShortString& firstLine) {
    const uint8_t first = firstLine.length >= 2 ? firstLine.at(1) : 0;
    const uint8_t second = firstLine.length >= 2 ? firstLine.at(2) : 0;
    bool zeroAtOdd = firstLine.length >= 2;
    bool zeroAtEven = firstLine.length >= 2;
    for (int k = 1; k <= firstLine.length; ++k) {
        if (firstLine.at(k) == 0) continue;
        (k % 2 == 1 ? zeroAtOdd : zeroAtEven) = false;
    }
    const bool mark = (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
    if (!mark && !zeroAtOdd && !zeroAtEven) return;
    ReportText detail;
    detail.text("settings file \"").text(settingsFileName);
    detail.text("\" is UTF-16 (Unicode), not single-byte text: save it as ANSI");
    failRun(codeBadSetting, detail.terminated());
}

// Up to the first LF the lines read and the file's lines are the same, so the line read that
// holds it is the file's line that ends in LF alone.
void noteLineEnds(int lineNumber, const ShortString& text) {
    for (int k = 1; k <= text.length; ++k) {
        if (text.at(k) != 10) continue;
        if (lineEnds.firstLineFeed == 0) lineEnds.firstLineFeed = lineNumber;
        ++lineEnds.lineFeedLines;
    }
    if (atEndOfLine(settingsFile) && !atEndOfFile(settingsFile)) lineEnds.sawCarriageReturn = true;
}

void readLine(int lineNumber, ShortString& text) {
    readLineText(settingsFile, text, ShortString::capacity);
    if (lineNumber == 1) refuseUtf16File(text);
    noteLineEnds(lineNumber, text);
    skipLine(settingsFile);
    checkIo();
}

void storeValue(const SettingsLine& line, int32_t value) {
    if (line.kind == LineKind::value8)
        *static_cast<uint8_t*>(line.field) = uint8_t(value);
    else
        *static_cast<uint16_t*>(line.field) = uint16_t(value);
}

void readValueLine(int lineNumber, const SettingsLine& line, int32_t& errorSum) {
    ShortString text;
    readLine(lineNumber, text);
    int32_t value = 0;
    const int32_t errorPosition = parseNumber(text, value);
    storeValue(line, value);
    errorSum += errorPosition;
    if (errorPosition != 0 && badValue.lineNumber == 0)
        badValue = {lineNumber, text, errorPosition};
}

[[noreturn]] void failBadLine(int lineNumber, const ShortString& text, const char* problem) {
    ReportText detail;
    detail.text("bad value in settings file \"").text(settingsFileName).text("\", line ");
    detail.decimal(lineNumber).text(": \"");
    detail.shownWindows1251(text.bytes, text.length);
    detail.text("\" ").text(problem);
    failRun(codeBadSetting, detail.terminated());
}

[[noreturn]] void failBadValue() {
    ReportText problem;
    problem.text("is not a number (error at position ").decimal(badValue.errorPosition);
    problem.text(")");
    if (lineEnds.lineFeedLines > 0 && !lineEnds.sawCarriageReturn) {
        problem.text("; the file's lines end in LF alone, but each must end in CR LF");
    } else if (lineEnds.lineFeedLines > 0) {
        problem.text("; line ").decimal(lineEnds.firstLineFeed);
        if (lineEnds.lineFeedLines == 1)
            problem.text(" ends");
        else
            problem.text(" and ")
                .decimal(lineEnds.lineFeedLines - 1)
                .text(lineEnds.lineFeedLines == 2 ? " later line end" : " later lines end");
        problem.text(" in LF alone, but each line must end in CR LF");
    }
    failBadLine(badValue.lineNumber, badValue.text, problem.terminated());
}

// Image formats veltrana does not write: a first word that names one is a wish for pages it
// cannot give, not a note.
const char* const otherImageFormats[] = {"WEBP", "TIFF", "TIF",  "GIF",
                                         "HEIC", "HEIF", "AVIF", "JXL"};

constexpr const char* formsTaken = "BMP, PNG or JPEG followed by a blank and a quality";

// A letter of the settings file's code page: Latin, or Windows-1251 Cyrillic.
bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

// The bytes from `from` to `to` begin with `word` (letters in either case) and do not go on
// with a letter: "JPEG", "JPEG90" and "JPEG:" do, "JPEGS" does not.
bool beginsWithWord(const ShortString& text, int from, int to, const char* word) {
    int at = from;
    for (int k = 0; word[k] != '\0'; ++k, ++at)
        if (at > to || upperCase(text.at(at)) != uint8_t(word[k])) return false;
    return at > to || !isLetter(text.at(at));
}

[[noreturn]] void refuseFormatWord(const ShortString& text, const char* problem) {
    ReportText detail;
    detail.text(problem).text("; it takes ").text(formsTaken);
    failBadLine(formatLine, text, detail.terminated());
}

// Line 36: a word of the format table (page/page_formats.h) in either case, blanks around it,
// then for a format that takes one an optional blank and quality from 1 to 100. A first word
// that is none of these is a note and leaves BMP, unless it begins with a format word followed
// at once by no letter ("JPEG90", "PNG;") or names another image format ("WEBP"): those are
// refused, and so is a format word followed by anything it does not take.
void readPageFormat(const ShortString& text) {
    settings.pageFormat = PageFormat::bmp;
    settings.jpegQuality = defaultJpegQuality;
    const int first = skipBlanks(text, 1, text.length);
    int last = text.length;
    while (last >= first && isBlank(text.at(last)))
        --last;
    int wordEnd = first;
    while (wordEnd <= last && !isBlank(text.at(wordEnd)))
        ++wordEnd;
    const int restStart = skipBlanks(text, wordEnd, last);
    const bool nothingMore = restStart > last;
    const int wordLast = wordEnd - 1;
    const PageFormatEntry* entry = nullptr;
    for (int i = 0; i < pageFormatCount && entry == nullptr; ++i)
        if (sameWord(text, first, wordLast, pageFormatTable[i].word)) entry = &pageFormatTable[i];
    if (entry == nullptr) {
        for (int i = 0; i < pageFormatCount; ++i)
            if (beginsWithWord(text, first, wordLast, pageFormatTable[i].word))
                refuseFormatWord(text, "is no page format");
        for (const char* other : otherImageFormats)
            if (beginsWithWord(text, first, wordLast, other))
                refuseFormatWord(text, "names an image format veltrana does not write");
        return; // a note
    }
    settings.pageFormat = entry->format;
    if (!entry->takesQuality) {
        if (!nothingMore) failBadLine(formatLine, text, "has more after its page format");
        return;
    }
    if (nothingMore) return;
    ShortString quality;
    for (int at = restStart; at <= last; ++at)
        quality.append(text.at(at));
    int32_t value = 0;
    if (parseNumber(quality, value) != 0 || value < 1 || value > 100)
        failBadLine(formatLine, text, "has no JPEG quality from 1 to 100 after its page format");
    settings.jpegQuality = uint8_t(value);
}

// The line begins like a number: blanks, then a digit, a sign, "$" or "%". One that does not
// (empty, or a note) leaves its setting's default.
bool beginsLikeANumber(const ShortString& text) {
    const int first = skipBlanks(text, 1, text.length);
    if (first > text.length) return false;
    const uint8_t c = text.at(first);
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '$' || c == '%';
}

// Line 38: the number of columns a page, 1 to 8, in the syntax of every value line. A line
// that does not begin like a number (empty, or a note) leaves 8.
void readColumnsPerPage(const ShortString& text) {
    settings.columnsPerPage = columnCount;
    if (!beginsLikeANumber(text)) return;
    int32_t value = 0;
    if (parseNumber(text, value) != 0 || value < 1 || value > columnCount)
        failBadLine(columnsLine, text, "is not a number of columns from 1 to 8");
    settings.columnsPerPage = uint8_t(value);
}

// Line 40: the typesetting words JUSTIFY and HYPHENS, in either case, blanks or tabs between
// them, in any order and as often as one likes. A line whose first word is neither is a note
// and leaves the plain flow, unless that word begins with one of them followed at once by no
// letter ("JUSTIFY,", "HYPHENS;"); that is refused, and so is a known word followed by anything
// but known words.
void readTypesetting(const ShortString& text) {
    settings.typesetting = 0;
    struct Word {
        const char* word;
        uint8_t bit;
    };
    constexpr Word words[] = {{"JUSTIFY", typesetJustify}, {"HYPHENS", typesetHyphens}};
    uint8_t taken = 0;
    for (int at = skipBlanks(text, 1, text.length); at <= text.length;) {
        int wordEnd = at;
        while (wordEnd <= text.length && !isBlank(text.at(wordEnd)))
            ++wordEnd;
        uint8_t bit = 0;
        bool begins = false;
        for (const Word& known : words) {
            if (sameWord(text, at, wordEnd - 1, known.word)) bit = known.bit;
            begins = begins || beginsWithWord(text, at, wordEnd - 1, known.word);
        }
        if (bit == 0 && (taken != 0 || begins))
            failBadLine(typesettingLine, text, "is not JUSTIFY and HYPHENS separated by blanks");
        if (bit == 0) return; // a note
        taken = uint8_t(taken | bit);
        at = skipBlanks(text, wordEnd, text.length);
    }
    settings.typesetting = taken;
}


// One side of the page on `lineNumber`, known to begin like a number: smallestPageSide to
// largestPageSide pixels in the syntax of every value line, or the run ends.
int32_t pageSide(int lineNumber, const ShortString& text, const char* problem) {
    int32_t value = 0;
    if (parseNumber(text, value) != 0 || value < smallestPageSide || value > largestPageSide)
        failBadLine(lineNumber, text, problem);
    return value;
}

// Lines 42 and 43: the page's width and height in pixels, 64 to 4096 each, in the syntax of
// every value line, each line taken as a note when it does not begin like a number, as line 38
// is. Two notes leave 3072 x 2304; a number and a note are refused, naming the note's line.
void readPageSize(const ShortString& widthText, const ShortString& heightText) {
    const bool widthGiven = beginsLikeANumber(widthText);
    const bool heightGiven = beginsLikeANumber(heightText);
    int32_t width = defaultPageWidth;
    int32_t height = defaultPageHeight;
    if (widthGiven)
        width = pageSide(pageWidthLine, widthText, "is not a page width from 64 to 4096 pixels");
    if (heightGiven)
        height =
            pageSide(pageHeightLine, heightText, "is not a page height from 64 to 4096 pixels");
    if (widthGiven && !heightGiven)
        failBadLine(pageHeightLine, heightText,
                    "is no page height, but line 42 gives the page's width; they go together");
    if (heightGiven && !widthGiven)
        failBadLine(pageWidthLine, widthText,
                    "is no page width, but line 43 gives the page's height; they go together");
    setPageSize(width, height);
}

// Lines 35 to 43, after every value line has converted.
void readOptionalLines() {
    ShortString lines[optionalLinesEnd - settingsLineCount];
    int lineNumber = settingsLineCount;
    for (ShortString& line : lines)
        readLine(++lineNumber, line);
    readPageFormat(lines[formatLine - settingsLineCount - 1]);
    readColumnsPerPage(lines[columnsLine - settingsLineCount - 1]);
    readTypesetting(lines[typesettingLine - settingsLineCount - 1]);
    readPageSize(lines[pageWidthLine - settingsLineCount - 1],
                 lines[pageHeightLine - settingsLineCount - 1]);
}

} // namespace

int32_t parseNumber(const ShortString& text, int32_t& value) {
    if (text.equals("-2147483648")) {
        value = INT32_MIN;
        return 0;
    }
    const int length = text.length;
    int position = 1;
    while (position <= length && (text.at(position) == ' ' || text.at(position) == '\t'))
        ++position;
    bool negative = false;
    if (position <= length && (text.at(position) == '+' || text.at(position) == '-'))
        negative = text.at(position++) == '-';
    uint32_t base = 10;
    if (position <= length && (text.at(position) == '$' || text.at(position) == '%'))
        base = text.at(position++) == '$' ? 16 : 2;
    if (position > length) return length + 1;
    uint32_t magnitude = 0;
    for (; position <= length; ++position) {
        const auto digit = uint32_t(digitValue(text.at(position)));
        if (digit >= base) return position;
        if (base == 10 && magnitude > (uint32_t(INT32_MAX) - digit) / 10) return position;
        magnitude = magnitude * base + digit;
    }
    value = int32_t(negative ? 0 - magnitude : magnitude);
    return 0;
}

void readSettings() {
    badValue = {};
    lineEnds = {};
    openOrCreate();
    int32_t errorSum = 0;
    for (int lineNumber = 1; lineNumber <= settingsLineCount; ++lineNumber) {
        const SettingsLine& line = settingsLines[lineNumber - 1];
        if (line.kind == LineKind::label) {
            ShortString ignored;
            readLine(lineNumber, ignored);
        } else if (line.kind == LineKind::fontName) {
            readLine(lineNumber, settings.fontFileName);
        } else {
            readValueLine(lineNumber, line, errorSum);
        }
    }
    if (errorSum != 0) failBadValue();
    readOptionalLines();
    closeFile(settingsFile);
    checkIo();
}
