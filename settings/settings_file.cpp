#include "settings/settings_file.h"

#include "app/records.h"
#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "fileio/text_file.h"

namespace {

enum class LineKind : uint8_t { label, fontName, value8, value16 };

struct SettingsLine {
    LineKind kind;
    const char* label;    // for label lines: the text written on creation
    int32_t defaultValue; // for value lines
    void* field;          // where a value line is stored
};

// The labels as Windows-1251 bytes.
constexpr const char labelFontName[] = "\xE8\xEC\xFF \xF8\xF0\xE8\xF4\xF2\xE0:";
constexpr const char labelLineSpacing[] =
    "\xEC\xE5\xE6\xF1\xF2\xF0\xEE\xF7\xED\xFB\xE9 \xE8\xED\xF2\xE5\xF0\xE2\xE0\xEB:";
constexpr const char labelBackground[] = "\xF6\xE2\xE5\xF2 \xF4\xEE\xED\xE0 rgb:";
constexpr const char labelText[] = "\xF6\xE2\xE5\xF2 \xF2\xE5\xEA\xF1\xF2\xE0 rgb:";
constexpr const char labelTop[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:";
constexpr const char labelBottom[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:";
constexpr const char labelLeft[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:";
constexpr const char labelRight[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:";

constexpr const char defaultFontName[] = "TimesNewRoman13.mzf";

constexpr SettingsLine label(const char* text) {
    return {LineKind::label, text, 0, nullptr};
}
constexpr SettingsLine byteValue(int32_t value, uint8_t* field) {
    return {LineKind::value8, nullptr, value, field};
}
constexpr SettingsLine wordValue(int32_t value, uint16_t* field) {
    return {LineKind::value16, nullptr, value, field};
}

const SettingsLine settingsLines[settingsLineCount] = {
    label(labelFontName),
    {LineKind::fontName, nullptr, 0, &settings.fontFileName},
    label(labelLineSpacing),
    wordValue(15, &settings.lineSpacing),
    label(labelBackground),
    byteValue(255, &settings.backgroundColour[0]),
    byteValue(255, &settings.backgroundColour[1]),
    byteValue(255, &settings.backgroundColour[2]),
    label(labelText),
    byteValue(0, &settings.textColour[0]),
    byteValue(0, &settings.textColour[1]),
    byteValue(0, &settings.textColour[2]),
    label(labelTop),
    wordValue(5, &settings.textTop),
    label(labelBottom),
    wordValue(2294, &settings.textBottom),
    label(labelLeft),
    wordValue(5, &settings.columnLeft[0]),
    wordValue(410, &settings.columnLeft[1]),
    wordValue(794, &settings.columnLeft[2]),
    wordValue(1177, &settings.columnLeft[3]),
    wordValue(1560, &settings.columnLeft[4]),
    wordValue(1943, &settings.columnLeft[5]),
    wordValue(2327, &settings.columnLeft[6]),
    wordValue(2702, &settings.columnLeft[7]),
    label(labelRight),
    wordValue(379, &settings.columnRight[0]),
    wordValue(784, &settings.columnRight[1]),
    wordValue(1167, &settings.columnRight[2]),
    wordValue(1550, &settings.columnRight[3]),
    wordValue(1934, &settings.columnRight[4]),
    wordValue(2317, &settings.columnRight[5]),
    wordValue(2700, &settings.columnRight[6]),
    wordValue(3062, &settings.columnRight[7]),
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
    for (const SettingsLine& line : settingsLines) {
        if (line.kind == LineKind::label)
            writeChars(file, line.label);
        else if (line.kind == LineKind::fontName)
            writeChars(file, defaultFontName);
        else
            writeNumber(file, line.defaultValue);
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

[[noreturn]] void failBadValue() {
    ReportText detail;
    detail.text("bad value in settings file \"").text(settingsFileName).text("\", line ");
    detail.decimal(badValue.lineNumber).text(": \"");
    detail.shownWindows1251(badValue.text.bytes, badValue.text.length);
    detail.text("\" is not a number (error at position ").decimal(badValue.errorPosition);
    detail.text(")");
    if (lineEnds.lineFeedLines > 0 && !lineEnds.sawCarriageReturn) {
        detail.text("; the file's lines end in LF alone, but each must end in CR LF");
    } else if (lineEnds.lineFeedLines > 0) {
        detail.text("; line ").decimal(lineEnds.firstLineFeed);
        if (lineEnds.lineFeedLines == 1)
            detail.text(" ends");
        else
            detail.text(" and ")
                .decimal(lineEnds.lineFeedLines - 1)
                .text(lineEnds.lineFeedLines == 2 ? " later line end" : " later lines end");
        detail.text(" in LF alone, but each line must end in CR LF");
    }
    failRun(codeBadSetting, detail.terminated());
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
    closeFile(settingsFile);
    checkIo();
}
