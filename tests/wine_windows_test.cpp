// The Windows build under wine, for what the end-to-end tests cannot see there: the report's
// text in the message box (wine's relay trace of the MessageBoxExA call shows it), the fault
// handler, and pages identical to those of the Linux build. These tests run only when
// VELTRANA_TEST_BINARY and VELTRANA_TEST_WRAPPER name the Windows build and wine, as the wine
// test stage sets them; otherwise they skip.
#include "test_support.h"

#include "page/page_raster.h"

#ifdef VELTRANA_FONT_BINARY
#include "common/code_page_numbers.h"
#endif
#ifdef VELTRANA_TEXT_BINARY
#include "book_fixtures.h"
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool underWine() {
    const char* binary = std::getenv("VELTRANA_TEST_BINARY");
    const char* wrapper = std::getenv("VELTRANA_TEST_WRAPPER");
    return binary != nullptr && binary[0] != '\0' && wrapper != nullptr && wrapper[0] != '\0';
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadValue_ = old != nullptr;
        if (hadValue_) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (hadValue_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool hadValue_ = false;
    std::string old_;
};

// One MessageBoxExA call as wine's relay trace prints it:
//   Call user32.MessageBoxExA(OWNER,PTR "TEXT",PTR "CAPTION",STYLE,LANGUAGE) ret=...
struct MessageBoxCall {
    bool seen = false;
    std::string owner, text, caption, style, language;
};

// Reads a quoted string in wine's trace notation from `at`, which is left after it.
std::string readTracedString(const std::string& line, size_t& at) {
    std::string out;
    at = line.find('"', at);
    if (at == std::string::npos) return out;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\' || at + 1 >= line.size()) {
            out += line[at];
            continue;
        }
        const char escaped = line[++at];
        if (escaped == 'n')
            out += '\n';
        else if (escaped == 'r')
            out += '\r';
        else if (escaped == 't')
            out += '\t';
        else if (escaped == 'x' && at + 2 < line.size()) {
            out += char(std::stoi(line.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else
            out += escaped;
    }
    ++at;
    return out;
}

std::string readTracedNumber(const std::string& line, size_t& at) {
    const size_t start = line.find_first_not_of(",.", at);
    const size_t end = line.find_first_of(",)", start);
    at = end;
    return start == std::string::npos ? "" : line.substr(start, end - start);
}

MessageBoxCall findMessageBoxCall(const std::string& trace) {
    MessageBoxCall call;
    const std::string marker = "Call user32.MessageBoxExA(";
    size_t at = trace.find(marker);
    if (at == std::string::npos) return call;
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    at = marker.size();
    call.seen = true;
    call.owner = line.substr(at, line.find(',', at) - at);
    call.text = readTracedString(line, at);
    call.caption = readTracedString(line, at);
    call.style = readTracedNumber(line, at);
    call.language = readTracedNumber(line, at);
    return call;
}

struct TracedRun {
    int exitCode;
    MessageBoxCall box;
};

// Runs the program under test with only the message-box call traced. The stage limits the
// relay trace to that call in the wine prefix; without that limit the trace is long but the
// call is found all the same.
TracedRun runTraced(const std::string& directory) {
    ScopedEnvironment trace("WINEDEBUG", "-all,+relay");
    const RunResult result = runConverter(directory);
    return {result.exitCode, findMessageBoxCall(result.standardError)};
}

bool isUpperHex8(const std::string& digits) {
    return digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Checks the box's fixed form and the report's first two lines; gives the location.
std::string expectReportBox(const TracedRun& run, int32_t code) {
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.box.seen) << "no MessageBoxExA call was traced";
    if (!run.box.seen) return "";
    EXPECT_EQ(run.box.owner, "00000000");
    EXPECT_EQ(run.box.caption, "Error!");
    EXPECT_EQ(run.box.style, "00002010");
    EXPECT_EQ(run.box.language, "00000000");
    const std::string head = "\r\nRunError #" + std::to_string(code) + " at ";
    const std::string& text = run.box.text;
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    const std::string location = text.substr(head.size(), 8);
    EXPECT_TRUE(isUpperHex8(location)) << text;
    EXPECT_EQ(text.substr(head.size() + 8, 2), "\r\n") << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << text;
    return location;
}

class WineRun : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        if (!underWine())
            GTEST_SKIP() << "needs the Windows build under wine: VELTRANA_TEST_BINARY and "
                            "VELTRANA_TEST_WRAPPER unset (scripts/test-stages/wine sets them)";
    }
};

const char fontName[] = "TimesNewRoman13.mzf";

std::string blockFont() {
    return uniformStripFont(7, 16).file();
}

} // namespace

using WineReport = WineRun;

TEST_F(WineReport, FailedRunsShowTheCodeAndWhatFailedInTheMessageBox) {
    const struct {
        const char* what;
        bool font, text;
        const char* folderInstead; // a folder where this file should be
        int settingsLine;          // 1-based line of the settings file to set, 0 for none
        const char* settingsValue;
        int32_t code;
        const char* detail;
        bool ioFailure;        // located in the I/O check
        bool trueType = false; // a TrueType font's start where the font should be
        int lineFeedAfter = 0; // the settings line ended by LF alone, 0 for none
    } cases[] = {
        {"missing font", false, true, nullptr, 0, "", 2,
         "cannot open font file \"TimesNewRoman13.mzf\": file not found", true},
        // The folder searched, as GetCurrentDirectoryA gives it (wine's drive Z: is /).
        {"missing text", true, false, nullptr, 0, "", 2,
         "\"text.txt\": file not found in Z:\\tmp\\veltrana-test-", true},
        {"settings folder", true, true, "veltrana.ini", 0, "", 5, "\"veltrana.ini\"", true},
        {"text folder", true, true, "text.txt", 0, "", 5, "\"text.txt\"", true},
        {"bad setting", true, true, nullptr, 4, "15 x", 106, "\"veltrana.ini\", line 4", false},
        // A name no Windows file may have: the system's own code comes through.
        {"invalid font name", true, true, nullptr, 2, "x?y.mzf", 123,
         "cannot open font file \"x?y.mzf\": not a valid file name", true},
        {"TrueType font", true, true, nullptr, 0, "", 108,
         "font file \"TimesNewRoman13.mzf\" is not a strip font: it does not begin like a BMP "
         "image (\"BM\"); veltrana-font makes a strip font from a TrueType font",
         false, true},
        {"line in LF", true, true, nullptr, 0, "", 106,
         "line 4: \"15\\x0A\xF6\xE2\xE5\xF2 \xF4\xEE\xED\xE0 rgb:\" is not a number (error at "
         "position 3); line 4 ends in LF alone, but each line must end in CR LF",
         false, false, 4},
        // The message box reads Windows-1251 text in the system's code page: bytes as they are.
        {"Cyrillic value", true, true, nullptr, 4, "\xB8\xE6 \xB9", 106,
         "line 4: \"\xB8\xE6 \xB9\" is not a number (error at position 1)", false},
    };
    std::string ioLocation;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = directory + "/" + c.what;
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        if (c.font)
            writeWholeFile(dir + "/" + fontName, c.trueType ? trueTypeStart() : blockFont());
        if (c.text) writeWholeFile(dir + "/text.txt", "some text");
        if (c.folderInstead != nullptr) {
            remove((dir + "/" + c.folderInstead).c_str());
            ASSERT_EQ(mkdir((dir + "/" + c.folderInstead).c_str(), 0777), 0);
        }
        std::string settings;
        if (c.settingsLine > 0 || c.lineFeedAfter > 0) {
            std::vector<std::string> lines = defaultSettingsLines();
            if (c.settingsLine > 0) lines[size_t(c.settingsLine - 1)] = c.settingsValue;
            settings = settingsFileOf(lines, {c.lineFeedAfter});
            writeWholeFile(dir + "/veltrana.ini", settings);
        }
        const TracedRun run = runTraced(dir);
        const std::string location = expectReportBox(run, c.code);
        EXPECT_NE(run.box.text.find(c.detail), std::string::npos) << run.box.text;
        EXPECT_FALSE(pathExists(dir + "/100_PANA"));
        if (!settings.empty()) {
            EXPECT_TRUE(readWholeFile(dir + "/veltrana.ini") == settings);
        }
        if (c.ioFailure) {
            if (ioLocation.empty()) ioLocation = location;
            EXPECT_EQ(location, ioLocation) << "every I/O failure has one location";
        }
    }
}

TEST_F(WineReport, UnwritableStartFolderNamesWhyNoOutputFolderCouldBeMade) {
    const std::string dir = directory + "/unwritable";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    writeWholeFile(dir + "/" + fontName, blockFont());
    writeWholeFile(dir + "/text.txt", "some text");
    writeWholeFile(dir + "/veltrana.ini", joinLines(defaultSettingsLines()));
    if (!setImmutable(dir, true))
        GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    const TracedRun run = runTraced(dir);
    setImmutable(dir, false);
    expectReportBox(run, 5);
    EXPECT_NE(run.box.text.find("no output folder from \"100_PANA\" to \"998_PANA\" could be "
                                "made: access denied"),
              std::string::npos)
        << run.box.text;
    EXPECT_EQ(listDirectory(dir).size(), 3u);
}

TEST_F(WineReport, FailedRunWritesNothingToTheConsole) {
    writeWholeFile("text.txt", "some text");
    ScopedEnvironment quiet("WINEDEBUG", "-all");
    const RunResult result = runConverter(directory);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.standardError, "");
}

TEST_F(WineReport, CompleteRunShowsNoMessageBox) {
    writeWholeFile(fontName, blockFont());
    writeWholeFile("text.txt", "some text");
    const TracedRun run = runTraced(directory);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.box.seen) << run.box.text;
    EXPECT_EQ(listDirectory("100_PANA"), std::vector<std::string>{"P1000001.bmp"});
}

// A book or a folder dropped on veltrana.exe: Explorer starts it in the book's folder with the
// full Windows path of what was dropped as its only argument. The box says where books go, and
// nothing is written; a text.txt dropped converts as a double-click does.
TEST_F(WineReport, ABookOrAFolderDroppedOnTheConverterIsRefusedInTheBox) {
    const std::string books = directory + "/Мои книги";
    ASSERT_EQ(mkdir(books.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((books + "/Том 2").c_str(), 0777), 0);
    writeWholeFile(books + "/Книга.epub", "PK\x03\x04 a book");
    // Wine's drive Z: is the root of the Linux file system.
    const auto windowsPath = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "Z:" + path;
    };
    const char* wrapper = std::getenv("VELTRANA_TEST_WRAPPER");
    const char* binary = std::getenv("VELTRANA_TEST_BINARY");
    ScopedEnvironment trace("WINEDEBUG", "-all,+relay");
    for (const auto& [dropped, kind] :
         {std::pair<std::string, std::string>{"Книга.epub", "file"}, {"Том 2", "folder"}}) {
        SCOPED_TRACE(dropped);
        const ProgramResult result =
            runProgram(books, wrapper, {binary, windowsPath(books + "/" + dropped)});
        const TracedRun run{result.exitCode, findMessageBoxCall(result.standardError)};
        expectReportBox(run, 87);
        EXPECT_NE(run.box.text.find("\" is a " + kind +
                                    ": veltrana converts text.txt in the folder it is started in; "
                                    "books go to veltrana-book.exe\r\n"),
                  std::string::npos)
            << run.box.text;
        EXPECT_EQ(listDirectory(books), (std::vector<std::string>{"Книга.epub", "Том 2"}));
    }
    writeWholeFile(books + "/" + fontName, blockFont());
    writeWholeFile(books + "/text.txt", "some text");
    const ProgramResult result =
        runProgram(books, wrapper, {binary, windowsPath(books + "/text.txt")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(findMessageBoxCall(result.standardError).seen);
    EXPECT_EQ(listDirectory(books + "/100_PANA"), std::vector<std::string>{"P1000001.bmp"});
}

// The fault probe (tests/wine_fault_probe.cpp, built by the stage) starts a run as the converter
// does and then faults as "fault.txt" says, after writing the faulting instruction's offset.
class WineFaultHandler : public WineRun {
  protected:
    void SetUp() override {
        WineRun::SetUp();
        if (IsSkipped()) return;
        const char* probe = std::getenv("VELTRANA_TEST_FAULT_PROBE");
        if (probe == nullptr || probe[0] == '\0')
            GTEST_SKIP() << "VELTRANA_TEST_FAULT_PROBE does not name the fault probe";
        probePath = probe;
    }
    TracedRun runProbe(const std::string& dir, const char* fault) {
        writeWholeFile(dir + "/fault.txt", fault);
        ScopedEnvironment binary("VELTRANA_TEST_BINARY", probePath.c_str());
        return runTraced(dir);
    }
    std::string probePath;
};

TEST_F(WineFaultHandler, FaultsBecomeRunErrorsAtTheFaultingInstruction) {
    const struct {
        const char* fault;
        int32_t code;
        const char* words;
        bool knownLocation;
    } cases[] = {
        {"access", 216, "access violation", true},
        {"divide", 200, "division by zero", true},
        {"breakpoint", 305, "breakpoint", true},
        {"stack", 202, "stack overflow", false},
        // Exceptions without a number of their own are reported as their code, read as signed.
        {"denormal", -1073741683, "unhandled exception", true},   // C000008D
        {"inexact", -1073741681, "unhandled exception", true},    // C000008F
        {"stackcheck", -1073741678, "unhandled exception", true}, // C0000092
        // Raised in a system library, outside the program's image: located at 0.
        {"raised", -536870911, "unhandled exception", true}, // E0000001
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string dir = directory + "/" + c.fault;
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        const TracedRun run = runProbe(dir, c.fault);
        const std::string location = expectReportBox(run, c.code);
        EXPECT_NE(run.box.text.find(std::string("processor fault: ") + c.words), std::string::npos)
            << run.box.text;
        if (c.knownLocation) {
            EXPECT_EQ(location, readWholeFile(dir + "/expected.txt"));
        }
    }
}

TEST_F(WineFaultHandler, StartKeepsStackRoomForTheHandler) {
    // After a stack overflow the handler runs in this room: the report's buffers are static,
    // the message box takes some kilobytes.
    writeWholeFile("fault.txt", "guarantee");
    ScopedEnvironment binary("VELTRANA_TEST_BINARY", probePath.c_str());
    const RunResult run = runConverter(directory);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_GE(std::stoul(readWholeFile("expected.txt")), 16384u);
}

TEST_F(WineFaultHandler, CleanupRemovesTheHandler) {
    const TracedRun run = runProbe(directory, "removed");
    EXPECT_FALSE(run.box.seen) << run.box.text;
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, 4);
}

namespace {

// Cells of many widths for codes 32 to 255 (code 255 included), inked in a pattern that
// differs from glyph to glyph and row to row, so any shift in drawing shows.
StripFontImage patternFont() {
    StripFontImage font;
    for (int code = 32; code <= 255; ++code)
        font.widths.push_back(3 + (code * 7) % 11);
    font.height = 14;
    font.ink = [](int code, int row, int column) {
        return code != 32 && (code + 3 * row + 5 * column) % 4 != 0;
    };
    return font;
}

// Words of every byte but the line ends, in paragraphs ended by CR, CR LF or LF, with tabs,
// byte 26 and now and then a word longer than a column.
std::string patternText(size_t length) {
    std::string text;
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    while (text.size() < length) {
        const uint32_t wordLength = next(40) == 0 ? 60 + next(40) : 1 + next(11);
        for (uint32_t i = 0; i < wordLength; ++i) {
            char byte = char(33 + next(223));
            if (next(200) == 0) byte = 26;
            if (next(300) == 0) byte = '\t';
            text += byte;
        }
        const uint32_t end = next(60);
        text += end == 0 ? "\r" : end == 1 ? "\r\n" : end == 2 ? "\n" : " ";
    }
    return text;
}

std::string firstDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return "first difference at byte " + std::to_string(i);
    return "none";
}

RunResult runLinuxBuild(const std::string& dir) {
    ScopedEnvironment binary("VELTRANA_TEST_BINARY", nullptr);
    ScopedEnvironment wrapper("VELTRANA_TEST_WRAPPER", nullptr);
    return runConverter(dir);
}

} // namespace

using WineMatchesLinux = WineRun;

TEST_F(WineMatchesLinux, MultiPageRunWritesTheSameFilesByteForByte) {
    const std::string font = patternFont().file();
    const std::string text = patternText(200000);
    const std::string linuxDir = directory + "/linux";
    const std::string windows = directory + "/windows";
    for (const std::string& dir : {linuxDir, windows}) {
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        writeWholeFile(dir + "/" + fontName, font);
        writeWholeFile(dir + "/text.txt", text);
    }
    const RunResult linuxRun = runLinuxBuild(linuxDir);
    ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
    ASSERT_EQ(runConverter(windows).exitCode, 0);

    EXPECT_EQ(listDirectory(windows), listDirectory(linuxDir));
    EXPECT_TRUE(readWholeFile(windows + "/veltrana.ini") ==
                readWholeFile(linuxDir + "/veltrana.ini"));
    const std::vector<std::string> pages = listDirectory(linuxDir + "/100_PANA");
    ASSERT_GE(pages.size(), 3u) << "the text should fill several pages";
    EXPECT_EQ(listDirectory(windows + "/100_PANA"), pages);
    for (const std::string& page : pages) {
        const std::string expected = readWholeFile(linuxDir + "/100_PANA/" + page);
        const std::string actual = readWholeFile(windows + "/100_PANA/" + page);
        EXPECT_TRUE(actual == expected) << page << ": " << firstDifference(actual, expected);
    }
}

namespace {

// A JPEG page as independent readers see it: exiftool finds nothing wrong with its Exif and
// DCF structure, and djpeg decodes it to a 3072 x 2304 colour image.
void expectValidJpegPage(const std::string& path) {
    const CommandOutput validation =
        runCommand("exiftool -validate -warning -a '" + path + "' 2>&1");
    EXPECT_TRUE(validation.succeeded) << validation.text;
    EXPECT_EQ(validation.text.substr(0, validation.text.find(':')).find("Validate"), 0u)
        << validation.text;
    EXPECT_NE(validation.text.find(": OK"), std::string::npos) << validation.text;
    EXPECT_EQ(validation.text.find("Warning"), std::string::npos) << validation.text;
    EXPECT_FALSE(decodeJpeg(path).rgb.empty()) << path;
}

} // namespace

TEST_F(WineMatchesLinux, PngAndJpegPagesAreTheLinuxBuildsByteForByte) {
    const struct {
        const char* what;
        const char* format;  // line 36
        const char* columns; // line 38
    } cases[] = {
        {"png", "PNG", ""},
        {"png in three columns", " png ", "3"},
        {"jpeg", "JPEG 85", ""},
        {"jpg in one column", "jpg", "1"},
    };
    const std::string font = patternFont().file();
    const std::string text = patternText(120000);
    std::vector<std::string> settingsLines = defaultSettingsLines();
    settingsLines.resize(34);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = settingsLines;
        lines.insert(lines.end(), {"page format", c.format, "columns", c.columns});
        const std::string linuxDir = directory + "/" + c.what + " linux";
        const std::string windows = directory + "/" + c.what + " windows";
        for (const std::string& dir : {linuxDir, windows}) {
            ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
            writeWholeFile(dir + "/" + fontName, font);
            writeWholeFile(dir + "/text.txt", text);
            writeWholeFile(dir + "/veltrana.ini", joinLines(lines));
        }
        const RunResult linuxRun = runLinuxBuild(linuxDir);
        ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
        ASSERT_EQ(runConverter(windows).exitCode, 0);
        const std::vector<std::string> pages = listDirectory(linuxDir + "/100_PANA");
        ASSERT_GE(pages.size(), 2u) << "the text should fill more than one page";
        EXPECT_EQ(listDirectory(windows + "/100_PANA"), pages);
        for (const std::string& page : pages) {
            const std::string expected = readWholeFile(linuxDir + "/100_PANA/" + page);
            const std::string actual = readWholeFile(windows + "/100_PANA/" + page);
            EXPECT_TRUE(actual == expected) << page << ": " << firstDifference(actual, expected);
            const bool jpeg = page.size() > 4 && page.compare(page.size() - 4, 4, ".jpg") == 0;
            if (jpeg && (page == pages.front() || page == pages.back()))
                expectValidJpegPage(windows + "/100_PANA/" + page);
        }
    }
}

#ifdef VELTRANA_FONT_BINARY
namespace {

// The Windows font maker, named by the stage in VELTRANA_TEST_FONT_MAKER, run under wine.
class WineFontMaker : public WineRun {
  protected:
    void SetUp() override {
        WineRun::SetUp();
        if (IsSkipped()) return;
        const char* maker = std::getenv("VELTRANA_TEST_FONT_MAKER");
        if (maker == nullptr || maker[0] == '\0')
            GTEST_SKIP() << "VELTRANA_TEST_FONT_MAKER does not name veltrana-font.exe";
        makerPath = maker;
    }
    ProgramResult runWindows(const std::string& dir, const std::vector<std::string>& args) {
        std::vector<std::string> command{makerPath};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(dir, std::getenv("VELTRANA_TEST_WRAPPER"), command);
    }
    std::string makerPath;
};

const char liberationSerif[] = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
// Hebrew, Arabic, Greek and Cyrillic too: a byte mapped to another character shows.
const char dejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TEST_F(WineFontMaker, WritesTheSameStripFontAsTheLinuxBuild) {
    for (const char* font : {liberationSerif, dejaVuSans})
        if (!pathExists(font)) GTEST_SKIP() << font << " is missing";
    std::vector<std::vector<std::string>> runs = {
        {liberationSerif},
        {"-s", "20", "-c", "CP866", liberationSerif},
        {"--size=9", "--codepage=koi8-r", "--render=gray", liberationSerif},
        {"-s", "30", "-c", "ISO-8859-7", "-r", "light", "-t", "100", dejaVuSans},
        {"-s", "16", "-r", "mono-autohint", "-c", "cp1252", dejaVuSans},
    };
    // Every code page the Windows build knows, by its first name.
    for (int i = 0; i < windowsCodePageCount; ++i)
        runs.push_back({"-c", codePageNames(windowsCodePages[i]).front(), dejaVuSans});
    int count = 0;
    for (const std::vector<std::string>& args : runs) {
        std::string shown;
        for (const std::string& arg : args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        const std::string dir = directory + "/" + std::to_string(++count);
        ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
        std::vector<std::string> linuxArgs{"-o", "linux.mzf"};
        linuxArgs.insert(linuxArgs.end(), args.begin(), args.end());
        const ProgramResult linuxRun = runProgram(dir, VELTRANA_FONT_BINARY, linuxArgs);
        ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
        std::vector<std::string> windowsArgs{"-o", "windows.mzf"};
        windowsArgs.insert(windowsArgs.end(), args.begin(), args.end());
        const ProgramResult windowsRun = runWindows(dir, windowsArgs);
        ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.standardError;
        const std::string expected = readWholeFile(dir + "/linux.mzf");
        const std::string actual = readWholeFile(dir + "/windows.mzf");
        EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
    }
}

TEST_F(WineFontMaker, BadInputSaysWhyOnOneLineAndLeavesNothing) {
    if (!pathExists(liberationSerif)) GTEST_SKIP() << liberationSerif << " is missing";
    writeWholeFile("not-a-font.ttf", "plain words, no font at all");
    const struct {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"-s", "0", liberationSerif}, "bad size \"0\""},
        {{"-c", "NO-SUCH-PAGE", liberationSerif}, "unknown code page \"NO-SUCH-PAGE\""},
        {{"-c", "UTF-8", liberationSerif}, "unknown code page \"UTF-8\""},
        {{"--bogus", liberationSerif}, "unknown option '--bogus'"},
        {{"-s"}, "option '-s' needs a value"},
        {{}, "no font file given"},
        {{"missing.ttf"}, "cannot open font file \"missing.ttf\""},
        {{"not-a-font.ttf"}, "cannot read font file \"not-a-font.ttf\" as a font"},
        {{"-s", "200", liberationSerif}, "at size 200: "},
        {{"-o", "no-folder/font.mzf", liberationSerif}, "cannot create a file in \"no-folder/\""},
    };
    const std::vector<std::string> before = listDirectory(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        const ProgramResult run = runWindows(directory, c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.standardOutput, "");
        // The console's line end is CR LF.
        std::string error = run.standardError;
        if (error.size() >= 2 && error.compare(error.size() - 2, 2, "\r\n") == 0)
            error.erase(error.size() - 2, 1);
        EXPECT_EQ(error.rfind("veltrana-font: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
        EXPECT_EQ(listDirectory("."), before);
    }
    // A font already there stays as it was when making a new one fails, and is replaced when
    // it succeeds.
    writeWholeFile("kept.mzf", "an older font");
    EXPECT_EQ(runWindows(directory, {"-s", "200", "-o", "kept.mzf", liberationSerif}).exitCode, 2);
    EXPECT_EQ(readWholeFile("kept.mzf"), "an older font");
    EXPECT_EQ(runWindows(directory, {"-o", "kept.mzf", liberationSerif}).exitCode, 0);
    EXPECT_EQ(readWholeFile("kept.mzf").substr(0, 2), "BM");
    std::vector<std::string> after = before;
    after.push_back("kept.mzf");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(listDirectory("."), after);
}
#endif

#if defined(VELTRANA_FONT_BINARY) && defined(VELTRANA_TEXT_BINARY) && defined(VELTRANA_BOOK_BINARY)
namespace {

// The Windows companion programs, named by the stage in VELTRANA_TEST_FONT_MAKER,
// VELTRANA_TEST_TEXT_MAKER and VELTRANA_TEST_BOOK_MAKER, run under wine beside their Linux
// builds. veltrana-book.exe runs the veltrana.exe beside it.
class WineCompanions : public WineRun {
  protected:
    void SetUp() override {
        WineRun::SetUp();
        if (IsSkipped()) return;
        for (const char* name :
             {"VELTRANA_TEST_FONT_MAKER", "VELTRANA_TEST_TEXT_MAKER", "VELTRANA_TEST_BOOK_MAKER"}) {
            const char* path = std::getenv(name);
            if (path == nullptr || path[0] == '\0') GTEST_SKIP() << name << " is not set";
        }
        if (!pathExists(liberationSerif)) GTEST_SKIP() << liberationSerif << " is missing";
    }
    // Names outside the ANSI code page of an English Windows come through as they are only when
    // wine maps them to UTF-8.
    ScopedEnvironment locale{"LANG", "C.UTF-8"};

    static ProgramResult runWindows(const char* variable, const std::string& dir,
                                    const std::vector<std::string>& args) {
        std::vector<std::string> command{std::getenv(variable)};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(dir, std::getenv("VELTRANA_TEST_WRAPPER"), command);
    }
};

// What a console program wrote, with the console's CR LF line ends as LF.
std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

const char windows1251Fb2Head[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><p>";
const char fb2Tail[] = "</p></section></body></FictionBook>\n";

// Books of every kind the readers know, in a few encodings, with characters that Windows-1251
// lacks (replaced from the table) and some it has.
std::vector<std::pair<std::string, std::string>> sampleBooks() {
    const std::string utf8 = "Съешь же ещё этих мягких французских булок — ї, €, “quotes”, 中.\n"
                             "Second paragraph… with a soft\xC2\xADhyphen.\n\nThird one.\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("UTF-16 text, line one.\nLine two.\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    return {
        {"book.txt", utf8},
        {"utf16.txt", utf16},
        {"book.fb2", fb2Sample()},
        {"book.fb2.zip", zipArchive({{"book.fb2", fb2Sample()}})},
        {"cp1251.fb2",
         std::string(windows1251Fb2Head) +
             "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \x97 \xAB\xF2\xE5\xEA\xF1\xF2\xBB" +
             fb2Tail},
        {"book.epub", zipArchive(epubSampleMembers())},
    };
}

} // namespace

TEST_F(WineCompanions, TextMakerWritesWhatTheLinuxBuildWrites) {
    const auto books = sampleBooks();
    for (const auto& [name, bytes] : books)
        writeWholeFile(name, bytes);
    writeWholeFile("koi8.txt", "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3\n"); // KOI8-R
    std::vector<std::vector<std::string>> runs;
    for (const auto& book : books)
        runs.push_back({book.first});
    runs.push_back({"-c", "CP1252", "book.epub"});
    runs.push_back({"--codepage=KOI8-R", "book.fb2"});
    runs.push_back({"-k", "-c", "cp866", "book.txt"});
    runs.push_back({"--from=KOI8-R", "koi8.txt"});
    runs.push_back({"-f", "windows-1251", "-c", "ISO-8859-5", "cp1251.fb2"});
    // Hyphenation with the patterns beside the program, in each of its languages, and in a
    // code page without a soft hyphen.
    const size_t firstHyphenated = runs.size();
    runs.push_back({"--hyphenate", "book.txt"});
    runs.push_back({"--hyphenate=uk", "cp1251.fb2"});
    runs.push_back({"--hyphenate", "-c", "CP1252", "book.epub"});
    runs.push_back({"--hyphenate=en-GB", "-c", "CP1252", "book.fb2"});
    runs.push_back({"--hyphenate=de", "-c", "ISO-8859-1", "book.fb2.zip"});
    runs.push_back({"--hyphenate", "-c", "KOI8-R", "book.txt"});
    for (size_t run = 0; run < runs.size(); ++run) {
        const std::vector<std::string>& args = runs[run];
        std::string shown;
        for (const std::string& arg : args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> linuxArgs{"-o", "linux.txt"}, windowsArgs{"-o", "windows.txt"};
        linuxArgs.insert(linuxArgs.end(), args.begin(), args.end());
        windowsArgs.insert(windowsArgs.end(), args.begin(), args.end());
        const ProgramResult linuxRun = runProgram(directory, VELTRANA_TEXT_BINARY, linuxArgs);
        ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
        const ProgramResult windowsRun =
            runWindows("VELTRANA_TEST_TEXT_MAKER", directory, windowsArgs);
        ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.standardError;
        const std::string expected = readWholeFile("linux.txt");
        const std::string actual = readWholeFile("windows.txt");
        EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
        if (run >= firstHyphenated && std::find(args.begin(), args.end(), "KOI8-R") == args.end()) {
            // Soft hyphens are there: byte 0xAD in each of these code pages.
            EXPECT_NE(expected.find('\xAD'), std::string::npos) << linuxRun.standardError;
        }
        // The same report, the output's name aside.
        std::string report = withoutCarriageReturns(windowsRun.standardOutput);
        report.replace(0, std::strlen("windows.txt"), "linux.txt");
        EXPECT_EQ(report, linuxRun.standardOutput);
        EXPECT_EQ(withoutCarriageReturns(windowsRun.standardError), linuxRun.standardError);
    }
}

TEST_F(WineCompanions, TextMakerSaysWhichPatternsThePackageBrings) {
    writeWholeFile("book.txt", sampleBooks()[0].second);
    const ProgramResult windowsRun = runWindows(
        "VELTRANA_TEST_TEXT_MAKER", directory, {"--hyphenate=fr", "-o", "windows.txt", "book.txt"});
    ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.standardError;
    const std::string said = withoutCarriageReturns(windowsRun.standardError);
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "veltrana-text: hyphenation: no patterns for \"fr\" in " +
                  said.substr(said.find(" in ") + 4, said.find(" (") - said.find(" in ") - 4) +
                  " (the Windows package brings those of ru, uk, en-us, en-gb and de only), so "
                  "no break points are written\n");
    EXPECT_NE(said.find("\\hyphen ("), std::string::npos) << said;
    // No break points, the book's own soft hyphen kept: what the Linux build writes.
    const ProgramResult linuxRun = runProgram(directory, VELTRANA_TEXT_BINARY,
                                              {"--hyphenate=fr", "-o", "linux.txt", "book.txt"});
    ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
    EXPECT_EQ(readWholeFile("windows.txt"), readWholeFile("linux.txt"));
}

TEST_F(WineCompanions, BookMakerMakesTheLinuxBuildsFolder) {
    writeWholeFile("book.txt", sampleBooks()[0].second);
    writeWholeFile("book.epub", zipArchive(epubSampleMembers()));
    const struct {
        const char* book;
        std::vector<std::string> options;
    } cases[] = {
        {"book.txt", {}},
        {"book.epub", {"--format=PNG", "--columns=4", "-s", "16"}},
        {"book.txt", {"--format=JPEG=80", "-c", "CP1252"}},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book + std::string(" case ") + std::to_string(count + 1));
        const std::string linuxDir = "linux" + std::to_string(++count);
        const std::string windows = "windows" + std::to_string(count);
        std::vector<std::string> linuxArgs{"-o", linuxDir, "--font", liberationSerif};
        std::vector<std::string> windowsArgs{"-o", windows, "--font", liberationSerif};
        for (std::vector<std::string>* args : {&linuxArgs, &windowsArgs}) {
            args->insert(args->end(), c.options.begin(), c.options.end());
            args->push_back(c.book);
        }
        const ProgramResult linuxRun = runProgram(directory, VELTRANA_BOOK_BINARY, linuxArgs);
        ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
        const ProgramResult windowsRun =
            runWindows("VELTRANA_TEST_BOOK_MAKER", directory, windowsArgs);
        ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.standardError;
        // "N pages in DIR\100_PANA", with the Windows separator.
        EXPECT_NE(windowsRun.standardOutput.find(" in " + windows + "\\100_PANA"),
                  std::string::npos)
            << windowsRun.standardOutput;
        const std::vector<std::string> files = listDirectory(linuxDir);
        ASSERT_EQ(listDirectory(windows), files);
        for (const std::string& file : files) {
            if (file == "100_PANA") continue;
            EXPECT_TRUE(readWholeFile(windows + "/" + file) == readWholeFile(linuxDir + "/" + file))
                << file;
        }
        const std::vector<std::string> pages = listDirectory(linuxDir + "/100_PANA");
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(listDirectory(windows + "/100_PANA"), pages);
        for (const std::string& page : pages) {
            const std::string expected = readWholeFile(linuxDir + "/100_PANA/" + page);
            const std::string actual = readWholeFile(windows + "/100_PANA/" + page);
            EXPECT_TRUE(actual == expected) << page << ": " << firstDifference(actual, expected);
        }
    }
}

TEST_F(WineCompanions, CyrillicFolderAndFileNamesKeepTheirLetters) {
    // An English Windows' ANSI code page (1252) has none of these letters.
    const std::string fonts = "Шрифты";
    const std::string books = "Книги";
    ASSERT_EQ(mkdir(fonts.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(books.c_str(), 0777), 0);
    writeWholeFile(fonts + "/Шрифт.ttf", readWholeFile(liberationSerif));
    writeWholeFile(books + "/Война и мир.fb2", fb2Sample());

    const ProgramResult font = runWindows("VELTRANA_TEST_FONT_MAKER", directory,
                                          {"-o", fonts + "/Готово.mzf", fonts + "/Шрифт.ttf"});
    ASSERT_EQ(font.exitCode, 0) << font.standardError;
    const ProgramResult linuxFont =
        runProgram(directory, VELTRANA_FONT_BINARY, {"-o", "linux.mzf", liberationSerif});
    ASSERT_EQ(linuxFont.exitCode, 0) << linuxFont.standardError;
    EXPECT_TRUE(readWholeFile(fonts + "/Готово.mzf") == readWholeFile("linux.mzf"));
    EXPECT_EQ(font.standardOutput.rfind(fonts + "/Готово.mzf: 224 cells", 0), 0u)
        << font.standardOutput;

    const ProgramResult text = runWindows("VELTRANA_TEST_TEXT_MAKER", directory,
                                          {"-o", books + "/Текст.txt", books + "/Война и мир.fb2"});
    ASSERT_EQ(text.exitCode, 0) << text.standardError;
    EXPECT_TRUE(pathExists(books + "/Текст.txt"));

    // The book's path as the only argument, as a drop on the program gives it: the folder of
    // pages beside the book, named after it.
    const ProgramResult book =
        runWindows("VELTRANA_TEST_BOOK_MAKER", directory,
                   {"--font", fonts + "/Шрифт.ttf", books + "/Война и мир.fb2"});
    ASSERT_EQ(book.exitCode, 0) << book.standardError;
    EXPECT_NE(book.standardOutput.find("Книги/Война и мир\\100_PANA"), std::string::npos)
        << book.standardOutput;
    EXPECT_EQ(listDirectory(books + "/Война и мир/100_PANA"),
              std::vector<std::string>{"P1000001.bmp"});
    EXPECT_TRUE(readWholeFile(books + "/Война и мир/text.txt") ==
                readWholeFile(books + "/Текст.txt"));

    // A missing file is named as it was given.
    const ProgramResult missing =
        runWindows("VELTRANA_TEST_FONT_MAKER", directory, {fonts + "/Нет.ttf"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.standardError.find("\"" + fonts + "/Нет.ttf\""), std::string::npos)
        << missing.standardError;
}

TEST_F(WineCompanions, SlashQuestionMarkIsHelp) {
    for (const char* variable :
         {"VELTRANA_TEST_FONT_MAKER", "VELTRANA_TEST_TEXT_MAKER", "VELTRANA_TEST_BOOK_MAKER"}) {
        SCOPED_TRACE(variable);
        const ProgramResult help = runWindows(variable, directory, {"--help"});
        const ProgramResult slash = runWindows(variable, directory, {"/?"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(slash.exitCode, 0);
        EXPECT_EQ(slash.standardOutput.rfind("Usage: ", 0), 0u) << slash.standardOutput;
        EXPECT_EQ(slash.standardOutput, help.standardOutput);
        // Its standard input is no console: it waits for nothing.
        EXPECT_EQ(slash.standardOutput.find("Press Enter"), std::string::npos);
    }
}

TEST_F(WineCompanions, BookMakerTakesSeveralBooksAndAFolder) {
    // Two books and a folder, as a drop of several gives them, with names Windows keeps for
    // devices and one with a blank at its end; one book refused among them.
    mkdir("shelf", 0777);
    writeWholeFile("shelf/CON.txt", sampleBooks()[0].second);
    writeWholeFile("shelf/broken.txt", std::string("\x7F"
                                                   "ELF\0",
                                                   5));
    writeWholeFile("shelf/aux.fb2.zip", zipArchive({{"aux.fb2", fb2Sample()}}));
    writeWholeFile("Книга .epub", zipArchive(epubSampleMembers()));
    writeWholeFile("book.fb2", fb2Sample());
    const ProgramResult run =
        runWindows("VELTRANA_TEST_BOOK_MAKER", directory,
                   {"--font", liberationSerif, "Книга .epub", "shelf", "book.fb2"});
    EXPECT_EQ(run.exitCode, 2) << run.standardError;
    EXPECT_EQ(withoutCarriageReturns(run.standardOutput),
              "1 page in Книга\\100_PANA\n"
              "1 page in shelf\\CON-book\\100_PANA\n"
              "1 page in shelf\\aux-book\\100_PANA\n"
              "1 page in book\\100_PANA\n"
              "5 books: 4 pages; 1 failed: shelf\\broken.txt\n");
    EXPECT_NE(run.standardError.find("veltrana-book: shelf\\broken.txt: a program, not a book"),
              std::string::npos)
        << run.standardError;
    // The same folders and pages as the Linux build makes of the same books.
    const ProgramResult linuxRun =
        runProgram(directory, VELTRANA_BOOK_BINARY,
                   {"--font", liberationSerif, "-o", "linux-con", "shelf/CON.txt"});
    ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.standardError;
    for (const char* folder : {"Книга", "shelf/CON-book", "shelf/aux-book", "book"})
        EXPECT_EQ(listDirectory(std::string(folder) + "/100_PANA"),
                  std::vector<std::string>{"P1000001.bmp"})
            << folder;
    EXPECT_TRUE(readWholeFile("shelf/CON-book/100_PANA/P1000001.bmp") ==
                readWholeFile("linux-con/100_PANA/P1000001.bmp"));
    EXPECT_EQ(listDirectory("shelf"), (std::vector<std::string>{"CON-book", "CON.txt", "aux-book",
                                                                "aux.fb2.zip", "broken.txt"}));
    // The marker is hidden: wine keeps a file's DOS attributes in an extended attribute.
    char attributes[32] = {};
    const ssize_t got =
        getxattr("book/.veltrana-book", "user.DOSATTRIB", attributes, sizeof attributes - 1);
    if (got > 0) {
        EXPECT_NE(std::strtol(attributes, nullptr, 16) & 0x2, 0) << attributes;
    }
    // Run again, each folder is taken as its own, and -o with several books is refused.
    const ProgramResult again =
        runWindows("VELTRANA_TEST_BOOK_MAKER", directory, {"--font", liberationSerif, "shelf"});
    EXPECT_EQ(again.exitCode, 2) << again.standardError;
    EXPECT_EQ(withoutCarriageReturns(again.standardOutput),
              "1 page in shelf\\CON-book\\100_PANA\n"
              "1 page in shelf\\aux-book\\100_PANA\n"
              "3 books: 2 pages; 1 failed: shelf\\broken.txt\n");
    const ProgramResult withFolder =
        runWindows("VELTRANA_TEST_BOOK_MAKER", directory, {"-o", "x", "book.fb2", "shelf/CON.txt"});
    EXPECT_EQ(withFolder.exitCode, 2);
    EXPECT_FALSE(pathExists("x"));
}

// The characters of a UTF-8 text, as Windows counts them (none here needs two UTF-16 units).
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Names of folders nested until a path passes Windows' 260 characters.
std::string deepFolder(const std::string& base, size_t length) {
    std::string path = base;
    mkdir(path.c_str(), 0777);
    while (characterCount(path) < length) {
        path += "/Очень длинное имя папки";
        mkdir(path.c_str(), 0777);
    }
    return path;
}

TEST_F(WineCompanions, PathsPastWindowsLimitOfTwoHundredSixtyCharacters) {
    // The full path under wine starts "Z:\tmp\veltrana-test-XXXXXX\"; the letters count once.
    const std::string deep = deepFolder("deep", 300);
    writeWholeFile(deep + "/book.fb2", fb2Sample());
    // The tools read and write there.
    const ProgramResult font = runWindows("VELTRANA_TEST_FONT_MAKER", directory,
                                          {"-o", deep + "/font.mzf", liberationSerif});
    ASSERT_EQ(font.exitCode, 0) << font.standardError;
    EXPECT_EQ(readWholeFile(deep + "/font.mzf").substr(0, 2), "BM");
    const ProgramResult text = runWindows("VELTRANA_TEST_TEXT_MAKER", directory,
                                          {"-o", deep + "/text.txt", deep + "/book.fb2"});
    ASSERT_EQ(text.exitCode, 0) << text.standardError;
    EXPECT_FALSE(readWholeFile(deep + "/text.txt").empty());
    // A book folder there is too long for the converter to work in: refused, nothing made.
    const std::vector<std::string> before = listDirectory(deep);
    const ProgramResult tooLong = runWindows("VELTRANA_TEST_BOOK_MAKER", directory,
                                             {"--font", liberationSerif, deep + "/book.fb2"});
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_NE(tooLong.standardError.find("characters long as a full path; the converter works "
                                         "in one of at most 237"),
              std::string::npos)
        << tooLong.standardError;
    EXPECT_EQ(listDirectory(deep), before);
    // The book read from there, its folder where the converter can work.
    const ProgramResult near =
        runWindows("VELTRANA_TEST_BOOK_MAKER", directory,
                   {"--font", liberationSerif, "-o", "near", deep + "/book.fb2"});
    ASSERT_EQ(near.exitCode, 0) << near.standardError;
    EXPECT_EQ(listDirectory("near/100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    EXPECT_TRUE(readWholeFile("near/text.txt") == readWholeFile(deep + "/text.txt"));
}

TEST_F(WineCompanions, BookMakerRunFromAZipsTemporaryFolderSaysToExtract) {
    // Where wine keeps %TEMP%, as a Linux path.
    const ProgramResult temp =
        runProgram(directory, std::getenv("VELTRANA_TEST_WRAPPER"), {"cmd", "/c", "echo %TEMP%"});
    std::string windowsTemp = withoutCarriageReturns(temp.standardOutput);
    while (!windowsTemp.empty() && (windowsTemp.back() == '\n' || windowsTemp.back() == ' '))
        windowsTemp.pop_back();
    const CommandOutput unix = runCommand("winepath -u '" + windowsTemp + "' 2>/dev/null");
    std::string tempFolder = unix.text;
    while (!tempFolder.empty() && (tempFolder.back() == '\n' || tempFolder.back() == '/'))
        tempFolder.pop_back();
    if (!unix.succeeded || tempFolder.empty() || !pathExists(tempFolder))
        GTEST_SKIP() << "wine's temporary folder not found: " << temp.standardOutput;
    // Explorer unpacks the program alone, without the converter beside it.
    const std::string unpacked = tempFolder + "/Temp1_veltrana-win32.zip";
    mkdir(unpacked.c_str(), 0777);
    writeWholeFile(unpacked + "/veltrana-book.exe",
                   readWholeFile(std::getenv("VELTRANA_TEST_BOOK_MAKER")));
    writeWholeFile("book.fb2", fb2Sample());
    const ProgramResult run =
        runProgram(directory, std::getenv("VELTRANA_TEST_WRAPPER"),
                   {unpacked + "/veltrana-book.exe", "--font", liberationSerif, "book.fb2"});
    runCommand("rm -rf '" + unpacked + "'");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.standardError.find("runs from inside a zip"), std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("extract the whole zip first"), std::string::npos);
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{"book.fb2"});
}

// Whether a process runs whose command line holds `text` (wine shows a Windows program's path).
bool processRunning(const std::string& text) {
    const CommandOutput found = runCommand(
        "for f in /proc/[0-9]*/cmdline; do { tr '\\0' ' ' < $f; } 2>/dev/null; echo; done");
    return found.text.find(text) != std::string::npos;
}

TEST_F(WineCompanions, BookMakerHoldsItsFolderAndTakesItsConverterAlongWhenStopped) {
    // A converter of the test's own beside a copy of veltrana-book.exe: it waits until told.
    const CommandOutput compiler = runCommand("command -v i686-w64-mingw32-gcc-win32");
    if (!compiler.succeeded) GTEST_SKIP() << "no i686 MinGW compiler";
    mkdir("bin", 0777);
    writeWholeFile(
        "waiting.c",
        "#include <windows.h>\n"
        "int main(void) {\n"
        "  CloseHandle(CreateFileA(\"..\\\\started\", GENERIC_WRITE, 0, NULL, "
        "CREATE_ALWAYS, 0, NULL));\n"
        "  while (GetFileAttributesA(\"..\\\\go\") == INVALID_FILE_ATTRIBUTES) Sleep(50);\n"
        "  CreateDirectoryA(\"100_PANA\", NULL);\n"
        "  CloseHandle(CreateFileA(\"100_PANA\\\\P1000001.bmp\", GENERIC_WRITE, 0, NULL, "
        "CREATE_ALWAYS, 0, NULL));\n"
        "  return 0;\n"
        "}\n");
    ASSERT_TRUE(
        runCommand("i686-w64-mingw32-gcc-win32 -mwindows -o bin/veltrana.exe waiting.c").succeeded);
    writeWholeFile("bin/veltrana-book.exe", readWholeFile(std::getenv("VELTRANA_TEST_BOOK_MAKER")));
    writeWholeFile("book.txt", "A fine text.\n");
    const std::string wine = std::getenv("VELTRANA_TEST_WRAPPER");
    const CommandOutput winePath = runCommand("command -v '" + wine + "'");
    ASSERT_TRUE(winePath.succeeded);
    const std::string wineBinary = winePath.text.substr(0, winePath.text.find('\n'));
    const std::vector<std::string> args = {directory + "/bin/veltrana-book.exe", "--font",
                                           liberationSerif, "book.txt"};
    // While one run works in the folder, a second one is refused at once.
    const pid_t first = startProgram(wineBinary, args, "first.out", "first.err");
    ASSERT_TRUE(appears("started"));
    const ProgramResult second = runProgram(directory, wineBinary.c_str(), args);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(withoutCarriageReturns(second.standardError),
              "veltrana-book: another run of veltrana-book is making the folder \"book\"; wait "
              "for it to end, or name another folder with -o\n");
    writeWholeFile("go", "");
    EXPECT_EQ(exitCodeOf(first), 0) << readWholeFile("first.err");
    EXPECT_EQ(withoutCarriageReturns(readWholeFile("first.out")), "1 page in book\\100_PANA\n");
    // Ended from outside while its converter works, it takes the converter along.
    std::remove("go");
    std::remove("started");
    const pid_t stopped = startProgram(wineBinary, args, "stopped.out", "stopped.err");
    ASSERT_TRUE(appears("started"));
    const std::string converter =
        directory.substr(directory.rfind('/') + 1) + "\\bin\\veltrana.exe";
    EXPECT_TRUE(processRunning(converter));
    kill(stopped, SIGTERM);
    exitCodeOf(stopped);
    bool ended = false;
    for (int k = 0; k < 100 && !ended; ++k, usleep(100000))
        ended = !processRunning(converter);
    EXPECT_TRUE(ended);
    // The folder is as the next run takes it.
    writeWholeFile("go", "");
    const ProgramResult again = runProgram(directory, wineBinary.c_str(), args);
    EXPECT_EQ(again.exitCode, 0) << again.standardError;
}

#endif
