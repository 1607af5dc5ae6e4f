// Shared fixtures for the tests: a fresh temporary directory as the current directory, clean
// global records, small strip fonts (font/strip_font_file.h), and running the real binary.
#pragma once

#include "app/run_sequence.h"
#include "fileio/short_string.h"
#include "font/strip_font_file.h"
#include "page/page_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& bytes);
bool pathExists(const std::string& path);
ShortString shortString(const std::string& text);
std::string toStdString(const ShortString& text);

// The settings a freshly written settings file holds.
void useDefaultSettings();

// A font in which a glyph shows its own code, every glyph `width` pixels wide: glyph row r (1 to
// 8) has ink in column 1 when bit r - 1 of the code is set, and row 9 is inked in column 1 for
// every glyph, so that lines can be read back from the raster, blanks included. 10 rows high
// with the marker row.
constexpr int codeFontGlyphRows = 9;
void useCodeFont(int width);

// Runs each test in a new empty directory, with the records reset.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string directory;

  private:
    std::string previous;
};

// The default settings file contents, for tests that start from them and change lines.
std::vector<std::string> defaultSettingsLines();
std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n");
// The settings file of these lines: those numbered (from 1) in `lineFeedAfter` end in LF alone,
// every other in CR LF.
std::string settingsFileOf(const std::vector<std::string>& lines,
                           const std::vector<int>& lineFeedAfter);

// What stands where a strip font should be when a TrueType font is named instead: the start of
// one, its offset table and the first entries of its table directory.
std::string trueTypeStart();

struct RunResult {
    int exitCode;
    std::string standardError;
};
// Runs the converter in `directory` with no arguments; `inChild`, when given, runs in the child
// just before the converter starts (to set a resource limit, say).
RunResult runConverter(const std::string& directory, void (*inChild)(uint64_t) = nullptr,
                       uint64_t argument = 0);
// False when the converter runs under a wrapper (the Windows build under wine), where the report
// goes to a message box rather than standard error.
bool reportGoesToStandardError();

// Everything read from `fd` until its end (or an error, as a pseudo-terminal gives once its
// program has ended); then `fd` is closed.
std::string readUntilClosed(int fd);

// Waits for the child to end: its exit status, or 128 plus the signal that ended it.
int exitCodeOf(pid_t child);

struct ProgramResult {
    int exitCode;
    std::string standardOutput;
    std::string standardError;
};
// Runs a program in `directory` with the given arguments (a name without a slash is looked up
// on PATH, as for wine); its output is small, so the two pipes are read in turn.
ProgramResult runProgram(const std::string& directory, const char* binary,
                         const std::vector<std::string>& args);

// Starts a program (by its path) in the current directory, its standard output into the file
// `output` and its standard error into `errors`, and does not wait for it: exitCodeOf waits.
pid_t startProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& output, const std::string& errors);
// Waits up to ten seconds for a file to appear; whether it did.
bool appears(const std::string& path);

// Sets or clears the immutable flag of a file or folder, under which not even root may change,
// rename or remove it, nor make or remove anything in a folder; false where the file system or
// the user cannot.
bool setImmutable(const std::string& path, bool immutable);

// What a shell command prints on standard output, and whether it ended with exit status 0.
struct CommandOutput {
    bool succeeded;
    std::string text;
};
CommandOutput runCommand(const std::string& command);

// Writes the page raster as the file of page `pageNumber` in the settings' format, encoding and
// writing it on this thread by the format's writer, as the page pipeline does with one page;
// page 1 first enters a new output folder. For tests of one page file.
void writeRasterAsPage(int32_t pageNumber);

// Writes `text` as text.txt and flows it into a page pipeline without threads, which draws every
// line into the page raster at once and writes each finished page; the last page stays in the
// raster.
void flowWithoutThreads(const std::string& text);

// The page of a run without page-size lines, which most tests make.
constexpr int pageWidth = defaultPageWidth;
constexpr int pageHeight = defaultPageHeight;
constexpr uint32_t pageBytes = uint32_t(pageWidth) * pageHeight;

// A BMP page file's layout, by the rules of the format for the converter's page size: 14 + 40
// header bytes and 256 palette entries of 4 bytes, then one byte a pixel, bottom row first.
constexpr size_t bmpPixelsAt = 14 + 40 + 256 * 4;
constexpr size_t bmpPageFileBytes = bmpPixelsAt + size_t(pageWidth) * size_t(pageHeight);
// The byte of pixel (x, y), origin top-left, in a BMP page file.
constexpr size_t bmpPixelAt(int x, int y) {
    return bmpPixelsAt + size_t(pageHeight - 1 - y) * size_t(pageWidth) + size_t(x);
}

// The tests' one page reader, independent of the converter's writers: a page as red, green and
// blue bytes, top row first. A BMP page is read here from its own header fields (8 bits a
// pixel, rows bottom first), a PNG page by libpng, a JPEG page by djpeg. A page that cannot be
// read, or whose size is not `width` x `height`, is a test failure and gives no pixels.
struct RgbPage {
    int width = pageWidth;
    int height = pageHeight;
    std::vector<uint8_t> rgb; // empty when the page could not be read
    const uint8_t* at(int x, int y) const {
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
    // Darker than mid-grey: ink, for pages of dark text on a light background.
    bool dark(int x, int y) const {
        const uint8_t* pixel = at(x, y);
        return pixel[0] + pixel[1] + pixel[2] < 3 * 128;
    }
};
// The little-endian number of `size` bytes at `at` in a file's bytes, as BMP and Exif hold them.
uint32_t fieldOf(const std::string& file, size_t at, int size);
RgbPage decodeBmp(const std::string& file, int width = pageWidth, int height = pageHeight);
RgbPage decodePng(const std::string& file, int width = pageWidth, int height = pageHeight);
RgbPage decodeJpeg(const std::string& path, int width = pageWidth, int height = pageHeight);
// The page file at `path`, by its extension.
RgbPage readPage(const std::string& path, int width = pageWidth, int height = pageHeight);

// Counts the dark pixels of a page inside and outside the text area of the default settings:
// the eight columns' x ranges, y from 5 to 2294.
void countInkOfDefaultTextArea(const RgbPage& page, long& inside, long& outside);

// The names of the entries of a directory, sorted.
std::vector<std::string> listDirectory(const std::string& path);
