// veltrana-book against the three programs run by hand: a UTF-8 text and an EPUB to pages in
// each format and with fewer columns, a large font, the folder it makes and empties, refusals
// that leave nothing behind, and a conversion that fails.
#include "test_support.h"

#include "book/book_folder.h"
#include "book/default_font.h"
#include "book/settings_text.h"
#include "book_fixtures.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ProgramResult runBook(const std::string& directory, const std::vector<std::string>& args) {
    return runProgram(directory, VELTRANA_BOOK_BINARY, args);
}

// The serif the tests render, or empty when neither Liberation is installed.
std::string systemSerif() {
    // The order matters only when both are installed: the first one found wins. The tests pass the
    // path on with --font, so veltrana-book and the programs run by hand render from the same
    // file.
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"})
        if (pathExists(path)) return path;
    return "";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end the helper and the test would go on. It declares `font` in the test's own
// scope and leaves the last semicolon to its user.
#define NEED_SYSTEM_SERIF(font)                                                                    \
    const std::string font = systemSerif();                                                        \
    if (font.empty())                                                                              \
    GTEST_SKIP() << "no Liberation Serif installed (fonts-liberation2 or fonts-liberation)"

// The bytes are spelled as escapes, so the encoding of the source file cannot change them. The
// first paragraph spans two lines, which gives --keep-lines something to keep. The Cyrillic
// letters and the last character, U+4E2D, have no place in CP1252, so the "latin" case has
// characters to replace.
const char utf8Book[] =
    "\xD0\x92\xD0\xB5\xD1\x87\xD0\xB5\xD1\x80 \xE2\x80\x94 the first paragraph, hard-wrapped\n"
    "over two lines, with \xE2\x80\x9Cquotes\xE2\x80\x9D and an ellipsis\xE2\x80\xA6\n"
    "\n"
    "A second paragraph: g, j, p, q, y and \xC3\x89 reach below and above the line.\n"
    "\n"
    "\xD0\xA2\xD1\x80\xD0\xB5\xD1\x82\xD0\xB8\xD0\xB9 \xE4\xB8\xAD.\n";

// The text above and `more` paragraphs of one line after it.
std::string longText(int more) {
    std::string text = utf8Book;
    // The text so far ends in a line break, so the leading one makes an empty line and each
    // addition becomes a paragraph of its own. With `more` 0 the text stays as it is.
    for (int k = 0; k < more; ++k)
        text += "\n\xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB9 paragraph " +
                std::to_string(k) + "\n";
    return text;
}

// What the three programs give when run by hand in `folder`: veltrana-font, veltrana-text and
// the converter with a settings file written here.
struct HandRun {
    int lineSpacing = 0;
    std::string font;
    std::string text;
    std::string textReport; // veltrana-text's standard error: the replacement summary
};

// veltrana-font's figure for line 4, from its report.
int reportedLineSpacing(const std::string& report) {
    // The phrase must match the report letter for letter. atoi reads the digits right after it and
    // stops at the first other character; a report without the phrase gives -1, which cannot pass
    // for a real spacing.
    const std::string mark = "line spacing for this font: ";
    const size_t at = report.find(mark);
    if (at == std::string::npos) return -1;
    return std::atoi(report.c_str() + at + mark.size());
}

// The columns veltrana-book sets on the camera page at 13 pixels: equal widths and gutters.
const std::vector<int> eightLeft = {5, 391, 777, 1163, 1549, 1935, 2321, 2707};
const std::vector<int> eightRight = {360, 746, 1132, 1518, 1904, 2290, 2676, 3062};

struct Layout {
    std::string format; // line 36, or empty for none
    int columns = 8;
    std::vector<int> left = eightLeft, right = eightRight; // lines 18 to 25 and 27 to 34
    std::string typesetting = "JUSTIFY HYPHENS";           // line 40, or empty for none
};

// The labels of lines 35, 37 and 39 in Windows-1251.
const char* const formatLabel = "\xD4\xEE\xF0\xEC\xE0\xF2 \xF1\xF2\xF0\xE0\xED\xE8\xF6 (BMP, PNG "
                                "\xE8\xEB\xE8 JPEG):";
const char* const columnsLabel = "\xD7\xE8\xF1\xEB\xEE \xEA\xEE\xEB\xEE\xED\xEE\xEA (1-8):";
const char* const typesettingLabel =
    "\xCD\xE0\xE1\xEE\xF0 \xF1\xF2\xF0\xEE\xEA (JUSTIFY, HYPHENS):";

HandRun runByHand(const std::string& folder, const std::string& book,
                  const std::vector<std::string>& fontArgs, const Layout& layout,
                  std::vector<std::string> textArgs = {}) {
    HandRun hand;
    mkdir(folder.c_str(), 0777);
    std::vector<std::string> args = fontArgs;
    args.push_back("-o");
    args.push_back(folder + "/TimesNewRoman13.mzf");
    const ProgramResult font = runProgram(".", VELTRANA_FONT_BINARY, args);
    EXPECT_EQ(font.exitCode, 0) << font.standardError;
    hand.lineSpacing = reportedLineSpacing(font.standardOutput);
    textArgs.insert(textArgs.end(), {"-o", folder + "/text.txt", book});
    const ProgramResult text = runProgram(".", VELTRANA_TEXT_BINARY, textArgs);
    EXPECT_EQ(text.exitCode, 0) << text.standardError;
    hand.textReport = text.standardError;
    std::vector<std::string> lines = defaultSettingsLines();
    lines[3] = std::to_string(hand.lineSpacing);
    for (size_t k = 0; k < layout.left.size(); ++k) {
        lines[17 + k] = std::to_string(layout.left[k]);
        lines[26 + k] = std::to_string(layout.right[k]);
    }
    const std::string columns = layout.columns == 8 ? "" : std::to_string(layout.columns);
    if (!layout.typesetting.empty())
        lines.insert(lines.end(), {formatLabel, layout.format, columnsLabel, columns,
                                   typesettingLabel, layout.typesetting});
    else if (layout.columns != 8)
        lines.insert(lines.end(), {formatLabel, layout.format, columnsLabel, columns});
    else if (!layout.format.empty())
        lines.insert(lines.end(), {formatLabel, layout.format});
    writeWholeFile(folder + "/veltrana.ini", joinLines(lines));
    const RunResult pages = runConverter(folder);
    EXPECT_EQ(pages.exitCode, 0) << pages.standardError;
    hand.font = readWholeFile(folder + "/TimesNewRoman13.mzf");
    hand.text = readWholeFile(folder + "/text.txt");
    return hand;
}

// The pages of both folders are the same pictures, decoded by readers of their own.
void expectSamePages(const std::string& made, const std::string& byHand,
                     const std::string& extension) {
    const std::vector<std::string> names = listDirectory(made);
    // Two empty folders would compare as equal, so an empty one has to end the check here.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names, listDirectory(byHand));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The name's tail, as long as the extension: for "P1000001.bmp" that is 12 - 4 = 8, and
        // substr(8) gives ".bmp".
        EXPECT_EQ(name.substr(name.size() - extension.size()), extension);
        const std::string mine = readWholeFile(made + "/" + name);
        const std::string theirs = readWholeFile(byHand + "/" + name);
        if (extension == ".bmp") {
            EXPECT_TRUE(mine == theirs); // not printed: 7 MB each
        } else {
            // Compressed pages are compared by their pixels, so a difference in packing alone does
            // not count. The check for emptiness keeps two pages that both decoded to nothing from
            // passing as equal.
            const RgbPage pixels = readPage(made + "/" + name);
            EXPECT_FALSE(pixels.rgb.empty());
            EXPECT_TRUE(pixels.rgb == readPage(byHand + "/" + name).rgb);
        }
    }
}

struct BookCase {
    const char* label;
    bool epub;
    std::vector<std::string> options; // of veltrana-book beyond the font
    Layout layout;                    // what the hand run's settings say
    const char* extension;
    int moreParagraphs = 0; // after the text, of a line each: 152 fill a column
    const char* said = "";  // on standard error after the font's line
};

// Runs veltrana-book and the programs by hand on the same book and compares what they made.
void compareWithHandRun(const std::string& font, const BookCase& c) {
    SCOPED_TRACE(c.label);
    const std::string book = std::string(c.label) + (c.epub ? ".epub" : ".txt");
    if (c.epub)
        writeWholeFile(book, zipArchive(epubSampleMembers()));
    else
        writeWholeFile(book, longText(c.moreParagraphs));
    std::vector<std::string> args = {"--font", font};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(book);
    const ProgramResult made = runBook(".", args);
    ASSERT_EQ(made.exitCode, 0) << made.standardError;

    std::vector<std::string> fontArgs = {font}, textArgs;
    std::string size = "13";
    for (size_t k = 0; k < c.options.size(); ++k) {
        if (c.options[k] == "--size") size = c.options[k + 1];
        if (c.options[k] == "--keep-lines") textArgs.push_back("--keep-lines");
        if (c.options[k] == "--codepage")
            for (auto* list : {&fontArgs, &textArgs})
                list->insert(list->end(), {"--codepage", c.options[k + 1]});
    }
    fontArgs.insert(fontArgs.end(), {"--size", size});
    // The words are hyphenated when line 40 says HYPHENS.
    if (c.layout.typesetting.find("HYPHENS") != std::string::npos)
        textArgs.push_back("--hyphenate");
    const HandRun hand =
        runByHand(std::string(c.label) + "-hand", book, fontArgs, c.layout, textArgs);
    const std::string folder = c.label;
    // The same notices and replacement summary, each line under veltrana-book's name.
    std::string summary = hand.textReport;
    const std::string textName = "veltrana-text: ";
    for (size_t at = summary.find(textName); at != std::string::npos;
         at = summary.find(textName, at + 1))
        summary.replace(at, textName.size(), "veltrana-book: ");
    // First the code page the book chose when none was given, the font it made, and why there
    // is no line 40 when there is none.
    const bool chosen =
        std::find(c.options.begin(), c.options.end(), "--codepage") == c.options.end();
    std::string said = chosen ? "veltrana-book: code page WINDOWS-1251, the default\n" : "";
    said += "veltrana-book: font: " + font + ", " + size + " px\n";
    if (*c.said != '\0') said += "veltrana-book: " + std::string(c.said) + "\n";
    EXPECT_EQ(made.standardError, said + summary);
    EXPECT_EQ(listDirectory(folder),
              (std::vector<std::string>{".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                        "text.txt", "veltrana.ini"}));
    EXPECT_TRUE(readWholeFile(folder + "/TimesNewRoman13.mzf") == hand.font);
    EXPECT_EQ(readWholeFile(folder + "/text.txt"), hand.text);
    // The settings: the default lines with the font's spacing and the columns, and after line
    // 34 the lines needed, unused values empty.
    EXPECT_EQ(readWholeFile(folder + "/veltrana.ini"),
              readWholeFile(folder + "-hand/veltrana.ini"));
    const size_t pages = listDirectory(folder + "-hand/100_PANA").size();
    EXPECT_EQ(made.standardOutput, std::to_string(pages) +
                                       (pages == 1 ? " page in " : " pages in ") + folder +
                                       "/100_PANA\n");
    if (c.moreParagraphs > 0) {
        EXPECT_GT(pages, 1u);
    }
    expectSamePages(folder + "/100_PANA", folder + "-hand/100_PANA", c.extension);
}

// A copy of veltrana-book in bin/ beside a converter of the test's own, a shell script; the
// copy's full path.
std::string bookBesideConverter(const std::string& directory, const std::string& script) {
    mkdir("bin", 0777);
    writeWholeFile("bin/veltrana-book", readWholeFile(VELTRANA_BOOK_BINARY));
    writeWholeFile("bin/veltrana", "#!/bin/sh\n" + script);
    chmod("bin/veltrana-book", 0755);
    chmod("bin/veltrana", 0755);
    return directory + "/bin/veltrana-book";
}

} // namespace

using BookRun = InTempDir;

TEST_F(BookRun, TextAndEpubToPagesInEveryFormatAsByHand) {
    NEED_SYSTEM_SERIF(font);
    const Layout typeset;
    Layout ragged;
    ragged.typesetting = "HYPHENS";
    Layout unhyphenated;
    unhyphenated.typesetting = "JUSTIFY";
    Layout plainLines;
    plainLines.typesetting = "";
    const BookCase cases[] = {
        {"plain", false, {}, typeset, ".bmp"},
        {"png", true, {"--format", "PNG"}, {"PNG"}, ".png"},
        {"jpeg", false, {"--format=jpeg=80", "--keep-lines"}, {"JPEG 80"}, ".jpg"},
        {"jpg", true, {"--format", "JPG"}, {"JPEG"}, ".jpg"},
        {"bmp", true, {"--format", "BMP"}, {"BMP"}, ".bmp"},
        {"latin", false, {"--codepage", "CP1252"}, typeset, ".bmp"},
        {"pngtext", false, {"--format", "png"}, {"PNG"}, ".png"},
        {"ragged", false, {"--ragged"}, ragged, ".bmp"},
        {"unhyphenated", true, {"--no-hyphens"}, unhyphenated, ".bmp"},
        {"neither", false, {"--no-hyphens", "--ragged"}, plainLines, ".bmp"},
        {"dos",
         false,
         {"--codepage", "CP866"},
         plainLines,
         ".bmp",
         0,
         "code page CP866 has no no-break space at 0xA0 and soft hyphen at 0xAD: ragged lines, "
         "no hyphens"},
        {"jpeg75", true, {"--format", "JPEG 75"}, {"JPEG 75"}, ".jpg"},
    };
    for (const BookCase& c : cases)
        compareWithHandRun(font, c);
    // Without options the ink stays inside the eight columns and lines 14 to 16.
    const RgbPage page = readPage("plain/100_PANA/P1000001.bmp");
    ASSERT_FALSE(page.rgb.empty());
    long inside = 0, outside = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (!page.dark(x, y)) continue;
            bool inColumn = false;
            for (int k = 0; k < 8; ++k)
                inColumn = inColumn || (x >= eightLeft[k] && x <= eightRight[k]);
            (inColumn && y >= 5 && y <= 2294 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST_F(BookRun, FewerColumnsAreWiderBetweenTheDefaultOuterEdges) {
    NEED_SYSTEM_SERIF(font);
    Layout one;
    one.columns = 1;
    one.left = {5};
    one.right = {3062};
    const Layout four = {"PNG", 4, {5, 776, 1547, 2318}, {749, 1520, 2291, 3062}};
    const BookCase cases[] = {
        {"one", false, {"--columns", "1"}, one, ".bmp", 400},
        {"four", true, {"--columns=4", "--format", "png"}, four, ".png"},
    };
    for (const BookCase& c : cases)
        compareWithHandRun(font, c);
}

TEST_F(BookRun, LargeFontGetsTheLineSpacingVeltranaFontReports) {
    NEED_SYSTEM_SERIF(font);
    compareWithHandRun(font, {"large",
                              false,
                              {"--size", "36", "--columns", "1", "--format", "JPEG"},
                              {"JPEG", 1, {5}, {3062}},
                              ".jpg"});
    // Its gutters would be 72 pixels: with one column there are none.
    const ProgramResult report =
        runProgram(".", VELTRANA_FONT_BINARY, {"--size", "36", "-o", "36.mzf", font});
    const int spacing = reportedLineSpacing(report.standardOutput);
    EXPECT_GT(spacing, 36); // the glyph rows, accents and descenders included
    const std::string settings = readWholeFile("large/veltrana.ini");
    const size_t line4 =
        settings.find("\r\n", settings.find("\r\n", settings.find("\r\n") + 2) + 2);
    EXPECT_EQ(settings.substr(line4 + 2, settings.find("\r\n", line4 + 2) - line4 - 2),
              std::to_string(spacing));
}

TEST_F(BookRun, MakesItsFolderBesideTheBookAndEmptiesItOnTheNextRun) {
    NEED_SYSTEM_SERIF(font);
    mkdir("books", 0777);
    writeWholeFile("books/war.fb2.zip", zipArchive({{"war.fb2", fb2Sample()}}));
    const ProgramResult first = runBook(".", {"--font", font, "books/war.fb2.zip"});
    ASSERT_EQ(first.exitCode, 0) << first.standardError;
    EXPECT_EQ(first.standardOutput, "1 page in books/war/100_PANA\n");
    EXPECT_EQ(listDirectory("books"), (std::vector<std::string>{"war", "war.fb2.zip"}));
    EXPECT_EQ(readWholeFile("books/war/.veltrana-book"), markerText("war.fb2.zip"));
    // What it made goes: pages, page folders, a file a stopped run half wrote. What Windows and
    // macOS put in folders stays.
    writeWholeFile("books/war/100_PANA/P1000009.bmp", "old");
    writeWholeFile("books/war/100_PANA/Thumbs.db", "cache");
    mkdir("books/war/101_PANA", 0777);
    writeWholeFile("books/war/101_PANA/P1000001.jpg", "old");
    writeWholeFile("books/war/.text.txt.Ab12Cd", "half");
    writeWholeFile("books/war/desktop.ini", "[.ShellClassInfo]");
    writeWholeFile("books/war/.DS_Store", "finder");
    const ProgramResult again = runBook("books", {"--font", font, "war.fb2.zip"});
    ASSERT_EQ(again.exitCode, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, "1 page in war/100_PANA\n");
    EXPECT_EQ(
        listDirectory("books/war"),
        (std::vector<std::string>{".DS_Store", ".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                  "desktop.ini", "text.txt", "veltrana.ini"}));
    EXPECT_EQ(listDirectory("books/war/100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    // A marker of an earlier version, naming the book as this one does, is taken.
    writeWholeFile("books/war/.veltrana-book",
                   "veltrana-book made this folder for the pages of \"war.fb2.zip\"; it empties "
                   "it when it runs again.\n");
    EXPECT_EQ(runBook("books", {"--font", font, "war.fb2.zip"}).exitCode, 0);
    // An existing empty folder is taken as it is; a refused book there leaves it empty.
    mkdir("empty", 0777);
    writeWholeFile("empty/Thumbs.db", "cache");
    writeWholeFile("bad.txt", std::string("a\0b", 3));
    EXPECT_EQ(runBook(".", {"--font", font, "-o", "empty", "bad.txt"}).exitCode, 2);
    EXPECT_EQ(listDirectory("empty"), std::vector<std::string>{"Thumbs.db"});
    const ProgramResult intoEmpty =
        runBook(".", {"--font", font, "-o", "empty", "books/war.fb2.zip"});
    ASSERT_EQ(intoEmpty.exitCode, 0) << intoEmpty.standardError;
    EXPECT_EQ(intoEmpty.standardOutput, "1 page in empty/100_PANA\n");
    EXPECT_TRUE(pathExists("empty/.veltrana-book"));
    EXPECT_TRUE(pathExists("empty/Thumbs.db"));
}

// veltrana-book on a pseudo-terminal: what the terminal received, and with `outputToFile` its
// standard output written to that file instead.
struct TerminalRun {
    // The exit code is -1 when no child could be started; `shown` then holds the reason.
    int exitCode;
    std::string shown;
};

TerminalRun runBookOnTerminal(const std::vector<std::string>& args,
                              const std::string& outputToFile = "") {
    int terminal = -1;
    // forkpty makes the new terminal the child's standard input, output and error and gives the
    // parent the other end in `terminal`.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {-1, "forkpty failed"};
    if (child == 0) {
        if (!outputToFile.empty()) {
            // Only standard output is moved to the file; standard error stays on the terminal. 127
            // is the code shells use for a command that could not be run.
            const int file = open(outputToFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(127);
        }
        // execv wants pointers to plain char but does not write through them, hence the casts. The
        // list has to end with a null pointer, and the strings stay alive because the child never
        // returns from here.
        std::vector<char*> argv{const_cast<char*>(VELTRANA_BOOK_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VELTRANA_BOOK_BINARY, argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output that
        // the child inherited from the test runner.
        _exit(127);
    }
    // Reading comes before waiting: a child with much to say would block on a full terminal while
    // the parent waited for it to end.
    const std::string shown = readUntilClosed(terminal);
    return {exitCodeOf(child), shown};
}

// On a terminal the converter leaves its own last line, which names the page folder from inside
// the book's folder; veltrana-book's line, naming it from here, takes its place.
TEST_F(BookRun, OnATerminalOneLineSaysWhereThePagesAre) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("book.txt", "A fine text.\n");
    TerminalRun run =
        runBookOnTerminal({"--font", font, "--no-hyphens", "-o", directory + "/pages", "book.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.shown;
    const std::string codePageLine = "veltrana-book: code page WINDOWS-1251, the default\r\n";
    const std::string converterLine =
        "veltrana-book: font: " + font + ", 13 px\r\n1 page in 100_PANA\r\n";
    const std::string ownLine = "1 page in " + directory + "/pages/100_PANA\r\n";
    EXPECT_EQ(run.shown, codePageLine + converterLine + "\033[A\r\033[K" + ownLine);
    // With standard output elsewhere, the converter's line is all the terminal shows.
    run =
        runBookOnTerminal({"--font", font, "--no-hyphens", "-o", directory + "/pages", "book.txt"},
                          directory + "/said.txt");
    ASSERT_EQ(run.exitCode, 0) << run.shown;
    EXPECT_EQ(run.shown, codePageLine + converterLine);
    EXPECT_EQ(readWholeFile("said.txt"), "1 page in " + directory + "/pages/100_PANA\n");
}

TEST_F(BookRun, RefusalsSayOneLineAndLeaveEverythingAsItWas) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("book.txt", "A fine text.\n");
    writeWholeFile("binary.txt", std::string("\x7F"
                                             "ELF\0\0",
                                             6));
    writeWholeFile("unplaced.txt", "ab\x81"
                                   "c\n"); // a byte no Latin code page defines
    const std::string epub = zipArchive(epubSampleMembers());
    writeWholeFile("cut.epub", epub.substr(0, epub.size() - 40));
    mkdir("full", 0777);
    writeWholeFile("full/letter.txt", "keep me");
    writeWholeFile("plainfile", "not a folder");
    // A folder of an earlier run with the book inside it: emptying it would lose the book.
    ASSERT_EQ(runBook(".", {"--font", font, "-o", "made", "book.txt"}).exitCode, 0);
    writeWholeFile("made/inner.txt", "A text inside.\n");
    const std::vector<std::string> madeBefore = listDirectory("made");
    // The same with the marker's own book: its text.txt, given as a book, would go.
    writeWholeFile("text.txt", "A text named as the converter's.\n");
    ASSERT_EQ(runBook(".", {"--font", font, "text.txt"}).exitCode, 0);
    std::remove("text.txt");
    const struct {
        std::vector<std::string> args;
        const char* message; // the line but for "veltrana-book: " and its end, or its start
    } cases[] = {
        {{"-o", "full", "book.txt"}, "folder \"full\" holds files that veltrana-book did not make"},
        {{"-o", "plainfile", "book.txt"}, "\"plainfile\" exists and is no folder"},
        {{"-o", "made", "made/inner.txt"},
         "folder \"made\" holds the pages of \"book.txt\", not of \"inner.txt\"; name another"},
        {{"-o", "text", "text/text.txt"}, "\"text/text.txt\" lies in the folder \"text\""},
        {{"-o", "nowhere/deeper", "book.txt"}, "cannot make folder \"nowhere/deeper\": No such"},
        {{"--columns", "9", "book.txt"}, "bad number of columns \"9\": give one from 1 to 8"},
        {{"--columns", "0", "book.txt"}, "bad number of columns \"0\""},
        {{"--columns", "4x", "book.txt"}, "bad number of columns \"4x\""},
        {{"--device", "watch", "book.txt"}, "unknown device \"watch\": give one of camera, "},
        {{"--page", "20x20", "book.txt"}, "bad page size \"20x20\""},
        {{"--format", "GIF", "book.txt"}, "bad page format \"GIF\""},
        {{"--format", "JPEG=0", "book.txt"}, "bad page format \"JPEG=0\""},
        {{"--format", "PNG=5", "book.txt"}, "bad page format \"PNG=5\""},
        {{"--format", "PNG 5", "book.txt"}, "bad page format \"PNG 5\""},
        {{"--format", "JPEG 101", "book.txt"}, "bad page format \"JPEG 101\""},
        {{"--size", "0", "book.txt"}, "bad size \"0\": give a pixel size from 1 to 1000"},
        {{"--size", "200", "book.txt"}, "at size 200: "},
        {{"--codepage", "UTF-8", "book.txt"}, "code page \"UTF-8\" is not a single-byte code page"},
        {{"--frm", "x", "book.txt"}, "unknown option '--frm' (see --help)"},
        {{"--font"}, "option '--font' needs a value"},
        {{}, "no book given (see --help)"},
        {{"-o", "pages", "book.txt", "latin1.txt"}, "-o names the folder of one book"},
        {{"missing.txt"}, "missing.txt: cannot read it: No such file or directory"},
        {{"binary.txt"}, "binary.txt: a program, not a book"},
        {{"unplaced.txt"},
         "unplaced.txt: not UTF-8 text at byte offset 2, and its encoding cannot "
         "be told from its letters; name it with --from"},
        {{"cut.epub"}, "cut.epub: broken zip archive"},
        {{"--from", "NO-SUCH", "book.txt"}, "book.txt: unknown encoding \"NO-SUCH\""},
    };
    const std::vector<std::string> before = listDirectory(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        if (!args.empty() && args[0] != "--font") args.insert(args.begin(), {"--font", font});
        const ProgramResult result = runBook(".", args);
        EXPECT_EQ(result.exitCode, 2);
        const std::string& line = result.standardError;
        EXPECT_EQ(line.rfind(std::string("veltrana-book: ") + c.message, 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(listDirectory("."), before);
        EXPECT_EQ(listDirectory("full"), std::vector<std::string>{"letter.txt"});
        EXPECT_EQ(listDirectory("made"), madeBefore);
    }
    // A font that is not there.
    const ProgramResult noFont = runBook(".", {"--font", "missing.ttf", "book.txt"});
    EXPECT_EQ(noFont.exitCode, 2);
    EXPECT_EQ(noFont.standardError.rfind("veltrana-book: ", 0), 0u);
    EXPECT_EQ(listDirectory("."), before);
}

TEST_F(BookRun, FailedConversionKeepsWhatWasWrittenAndExitsFour) {
    NEED_SYSTEM_SERIF(font);
    // A copy of veltrana-book beside a converter that fails halfway, as a real one may.
    mkdir("bin", 0777);
    writeWholeFile("bin/veltrana-book", readWholeFile(VELTRANA_BOOK_BINARY));
    writeWholeFile("bin/veltrana", "#!/bin/sh\n"
                                   "[ -f text.txt ] && [ -f veltrana.ini ] || exit 9\n"
                                   "mkdir 100_PANA && echo half > 100_PANA/P1000001.bmp\n"
                                   "echo 'Error!' >&2\n"
                                   "echo 'RunError #101 at 0001:0002' >&2\n"
                                   "exit 4\n");
    chmod("bin/veltrana-book", 0755);
    chmod("bin/veltrana", 0755);
    writeWholeFile("book.txt", "A fine text.\n");
    const std::string copy = directory + "/bin/veltrana-book";
    const ProgramResult failed =
        runProgram(".", copy.c_str(), {"--font", font, "--no-hyphens", "book.txt"});
    EXPECT_EQ(failed.exitCode, 4);
    EXPECT_EQ(failed.standardError.rfind("veltrana-book: code page WINDOWS-1251, the default\n"
                                         "veltrana-book: font: " +
                                             font +
                                             ", 13 px\n"
                                             "Error!\nRunError #101 at 0001:0002\n"
                                             "veltrana-book: the conversion failed",
                                         0),
              0u)
        << failed.standardError;
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(readWholeFile("book/100_PANA/P1000001.bmp"), "half\n");
    EXPECT_TRUE(pathExists("book/text.txt"));
    // Without a converter beside it, or one that cannot run, nothing is touched: the earlier
    // pages stay as they were.
    const std::vector<std::string> before = listDirectory("book");
    chmod("bin/veltrana", 0644);
    const ProgramResult notRunnable = runProgram(".", copy.c_str(), {"--font", font, "book.txt"});
    EXPECT_EQ(notRunnable.exitCode, 4);
    EXPECT_EQ(notRunnable.standardError, "veltrana-book: cannot run the converter \"" + directory +
                                             "/bin/veltrana\": Permission denied\n");
    std::remove("bin/veltrana");
    writeWholeFile("other.txt", "Another text.\n");
    const ProgramResult missing =
        runProgram(".", copy.c_str(), {"--font", font, "book.txt", "other.txt"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_EQ(missing.standardError, "veltrana-book: cannot find the converter \"" + directory +
                                         "/bin/veltrana\": No such file or directory\n");
    EXPECT_EQ(listDirectory("book"), before);
    EXPECT_EQ(readWholeFile("book/100_PANA/P1000001.bmp"), "half\n");
    EXPECT_FALSE(pathExists("other"));
}

TEST_F(BookRun, SeveralBooksAndAFolderEachInItsFolderThenOneSummary) {
    NEED_SYSTEM_SERIF(font);
    // The converter beside this copy fails on a text that asks it to; it is the real one else.
    const std::string copy = bookBesideConverter(
        directory, std::string("grep -q FAIL text.txt && { echo 'RunError #5' >&2; exit 4; }\n"
                               "exec '") +
                       VELTRANA_BINARY + "'\n");
    writeWholeFile("first.txt", longText(1300));
    writeWholeFile("second.epub", zipArchive(epubSampleMembers()));
    mkdir("shelf", 0777);
    writeWholeFile("shelf/b.fb2", fb2Sample());
    writeWholeFile("shelf/a.TXT", "A text in the folder.\n");
    writeWholeFile("shelf/broken.txt", std::string("\x7F"
                                                   "ELF\0",
                                                   5));
    writeWholeFile("shelf/fails.html", "<html><body><p>FAIL here</p></body></html>");
    writeWholeFile("shelf/notes.doc", "no book");
    writeWholeFile("shelf/.hidden.txt", "no book either");
    mkdir("shelf/deeper", 0777);
    writeWholeFile("shelf/deeper/c.txt", "Not looked for.\n");
    mkdir("nothing", 0777);
    const ProgramResult run = runProgram(
        ".", copy.c_str(), {"--font", font, "first.txt", "shelf", "second.epub", "nothing"});
    // A refused book (2) and a failed conversion (4) do not stop the others; the status is the
    // highest.
    EXPECT_EQ(run.exitCode, 4) << run.standardError;
    const size_t firstPages = listDirectory("first/100_PANA").size();
    EXPECT_GT(firstPages, 1u);
    EXPECT_EQ(run.standardOutput,
              std::to_string(firstPages) +
                  " pages in first/100_PANA\n"
                  "1 page in shelf/a/100_PANA\n"
                  "1 page in shelf/b/100_PANA\n"
                  "1 page in second/100_PANA\n" +
                  "6 books: " + std::to_string(firstPages + 3) +
                  " pages; 3 failed: shelf/broken.txt, shelf/fails.html, nothing\n");
    // Each book's lines in turn, among the replacement summaries and the EPUB's notices.
    size_t at = 0;
    for (const std::string& line : std::vector<std::string>{
             "veltrana-book: shelf/broken.txt: a program, not a book\n",
             "RunError #5\nveltrana-book: the conversion failed (" + directory +
                 "/bin/veltrana ended with exit status 4); what it wrote stays in "
                 "\"shelf/fails\"\n",
             std::string("veltrana-book: 1 note moved behind the text, each after its mark\n"),
             std::string("veltrana-book: folder \"nothing\" holds no book (.epub .fb2 .fb2.zip "
                         ".html .htm .xhtml .txt, also .gz)\n")}) {
        at = run.standardError.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << run.standardError;
    }
    EXPECT_EQ(listDirectory("shelf"),
              (std::vector<std::string>{".hidden.txt", "a", "a.TXT", "b", "b.fb2", "broken.txt",
                                        "deeper", "fails", "fails.html", "notes.doc"}));
    EXPECT_EQ(listDirectory("shelf/deeper"), std::vector<std::string>{"c.txt"});
    // The real converter's pages, each book in its own folder.
    EXPECT_EQ(readWholeFile("shelf/a/text.txt"), "A text in the folder.\r\n");
    for (const char* folder : {"first", "shelf/a", "shelf/b", "second"})
        EXPECT_EQ(readWholeFile(std::string(folder) + "/100_PANA/P1000001.bmp").size(),
                  bmpPageFileBytes)
            << folder;
}

TEST(BookFolderNames, NamesEverySystemTakesAsTheyAre) {
    const struct {
        const char* book;
        const char* folder;
    } cases[] = {
        {"Книга .epub", "Книга"},
        {"Том 1..epub", "Том 1"},
        {"books/tale. . .txt", "books/tale"},
        {"CON.epub", "CON-book"},
        {"aux.fb2.zip", "aux-book"},
        {"con .txt", "con-book"},
        {"Nul.v2.epub", "Nul-book.v2"},
        {"prn", "prn-book"},
        {"lpt9.html", "lpt9-book"},
        {"COM1.txt", "COM1-book"},
        {"com\xC2\xB9.txt", "com\xC2\xB9-book"},
        {"COM0.txt", "COM0"},
        {"LPT10.txt", "LPT10"},
        {"CONSOLE.txt", "CONSOLE"},
        {"conin$.txt", "conin$-book"},
        {"auxiliary.fb2", "auxiliary"},
        {"...txt", "...txt-pages"},
        {"dir.v2/AUX", "dir.v2/AUX-book"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultFolderFor(c.book), c.folder) << c.book;
    EXPECT_EQ(portableName(" . "), "");
    EXPECT_EQ(portableName("NUL"), "NUL-book");
    EXPECT_EQ(portableName(".hidden"), ".hidden");
}

TEST_F(BookRun, TheLineNamesTheFolderMadeForAnyName) {
    NEED_SYSTEM_SERIF(font);
    for (const char* book : {"Книга .txt", "Том 1..txt", "CON.txt", "aux.fb2.zip"})
        writeWholeFile(book, std::string(book).find(".zip") != std::string::npos
                                 ? zipArchive({{"aux.fb2", fb2Sample()}})
                                 : "A text.\n");
    const ProgramResult run =
        runBook(".", {"--font", font, "Книга .txt", "Том 1..txt", "CON.txt", "aux.fb2.zip"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "1 page in Книга/100_PANA\n1 page in Том 1/100_PANA\n"
                                  "1 page in CON-book/100_PANA\n1 page in aux-book/100_PANA\n"
                                  "4 books: 4 pages\n");
    for (const char* folder : {"Книга", "Том 1", "CON-book", "aux-book"})
        EXPECT_EQ(listDirectory(std::string(folder) + "/100_PANA"),
                  std::vector<std::string>{"P1000001.bmp"})
            << folder;
}

TEST(BookFolderNames, ACopyRunFromInsideAZipIsTold) {
    const std::string temp = "C:\\Users\\Анна\\AppData\\Local\\Temp";
    const struct {
        const char* folder;
        bool insideZip;
    } cases[] = {
        {"C:\\Users\\Анна\\AppData\\Local\\Temp\\Temp1_veltrana-1.0-win32.zip", true},
        {"c:\\users\\Анна\\appdata\\local\\TEMP\\Temp2_x.ZIP\\veltrana-1.0", true},
        {"C:\\Users\\Анна\\AppData\\Local\\Temp\\Rar$EXa1.2\\veltrana.zip", true},
        {"C:\\Users\\Анна\\AppData\\Local\\Temp\\veltrana", false},
        {"C:\\Users\\Анна\\Downloads\\veltrana.zip", false}, // a folder so named, not in Temp
        {"C:\\Users\\Анна\\AppData\\Local\\Temperature\\x.zip", false},
        {"C:\\Users\\Анна\\AppData\\Local\\Temp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runsFromInsideZip(c.folder, temp), c.insideZip) << c.folder;
    EXPECT_FALSE(runsFromInsideZip("/tmp/x.zip", "")); // POSIX has no such folder
}

TEST_F(BookRun, FoldersOfOthersAreRefusedAndNeverEmptied) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("novel.epub", zipArchive(epubSampleMembers()));
    writeWholeFile("novel.txt", "The same novel as a text.\n");
    writeWholeFile("book.txt", "A fine text.\n");
    ASSERT_EQ(runBook(".", {"--font", font, "novel.epub"}).exitCode, 0);
    ASSERT_EQ(runBook(".", {"--font", font, "-o", "made", "book.txt"}).exitCode, 0);
    // A user's folder with a marker copied into it, one with a marker of no book, and folders
    // of this book with a file of the user's at the top, among the pages, or a link for pages.
    mkdir("mine", 0777);
    writeWholeFile("mine/letter.doc", "keep me");
    writeWholeFile("mine/.veltrana-book", readWholeFile("made/.veltrana-book"));
    mkdir("planted", 0777);
    writeWholeFile("planted/photo.jpg", "keep me");
    writeWholeFile("planted/.veltrana-book", "");
    const ProgramResult pages = runBook(".", {"--font", font, "-o", "p1", "book.txt"});
    ASSERT_EQ(pages.exitCode, 0) << pages.standardError;
    writeWholeFile("p1/notes.txt", "keep me");
    ASSERT_EQ(runBook(".", {"--font", font, "-o", "p2", "book.txt"}).exitCode, 0);
    writeWholeFile("p2/100_PANA/holiday.jpg", "keep me");
    ASSERT_EQ(runBook(".", {"--font", font, "-o", "p3", "book.txt"}).exitCode, 0);
    mkdir("elsewhere", 0777);
    writeWholeFile("elsewhere/P1000001.bmp", "keep me");
    mkdir("p3/101_PANA", 0777);
    writeWholeFile("p3/101_PANA/P1000001.bmp", "old");
    ASSERT_EQ(symlink((directory + "/elsewhere").c_str(), "p3/100_PANA.link"), 0);
    ASSERT_EQ(rename("p3/100_PANA.link", "p3/102_PANA"), 0);
    const struct {
        std::vector<std::string> args;
        const char* folder;
        std::string line;
    } cases[] = {
        {{"novel.txt"},
         "novel",
         "folder \"novel\" holds the pages of \"novel.epub\", not of \"novel.txt\"; name another "
         "with -o"},
        {{"-o", "mine", "book.txt"},
         "mine",
         "folder \"mine\" holds files that veltrana-book did not make (\"letter.doc\"); name "
         "another with -o"},
        {{"-o", "planted", "book.txt"},
         "planted",
         "folder \"planted\" has a marker that names no book; name another with -o"},
        {{"-o", "p1", "book.txt"},
         "p1",
         "folder \"p1\" holds files that veltrana-book did not make (\"notes.txt\"); name "
         "another with -o"},
        {{"-o", "p2", "book.txt"},
         "p2",
         "folder \"p2\" holds files that veltrana-book did not make (\"100_PANA/holiday.jpg\"); "
         "name another with -o"},
        {{"-o", "p3", "book.txt"},
         "p3",
         "folder \"p3\" holds files that veltrana-book did not make (\"102_PANA\"); name "
         "another with -o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string before = runCommand(std::string("cd '") + c.folder +
                                              "' && find . -exec stat -c '%n %s %Y' {} + | sort")
                                       .text;
        std::vector<std::string> args = {"--font", font};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult run = runBook(".", args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.standardError, "veltrana-book: " + c.line + "\n");
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(runCommand(std::string("cd '") + c.folder +
                             "' && find . -exec stat -c '%n %s %Y' {} + | sort")
                      .text,
                  before);
    }
    EXPECT_EQ(readWholeFile("elsewhere/P1000001.bmp"), "keep me");
}

TEST_F(BookRun, ASecondRunOnTheSameBookIsRefusedWhileTheFirstWorks) {
    NEED_SYSTEM_SERIF(font);
    // The first run's converter waits until the test lets it go on.
    const std::string copy = bookBesideConverter(
        directory, "touch ../started\nwhile [ ! -e ../go ]; do sleep 0.05; done\n"
                   "mkdir 100_PANA && echo page > 100_PANA/P1000001.bmp\n");
    writeWholeFile("book.txt", "A fine text.\n");
    const pid_t first = startProgram(copy, {"--font", font, "book.txt"}, "first.out", "first.err");
    ASSERT_TRUE(appears("started"));
    const ProgramResult second = runProgram(".", copy.c_str(), {"--font", font, "book.txt"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.standardError,
              "veltrana-book: another run of veltrana-book is making the folder \"book\"; wait "
              "for it to end, or name another folder with -o\n");
    writeWholeFile("go", "");
    EXPECT_EQ(exitCodeOf(first), 0) << readWholeFile("first.err");
    EXPECT_EQ(readWholeFile("first.out"), "1 page in book/100_PANA\n");
    EXPECT_EQ(readWholeFile("book/100_PANA/P1000001.bmp"), "page\n");
    // The lock is on the marker: whoever holds it keeps every run out.
    const int marker = open("book/.veltrana-book", O_RDONLY);
    ASSERT_GE(marker, 0);
    ASSERT_EQ(flock(marker, LOCK_EX), 0);
    EXPECT_EQ(runProgram(".", copy.c_str(), {"--font", font, "book.txt"}).exitCode, 2);
    close(marker);
    EXPECT_EQ(runProgram(".", copy.c_str(), {"--font", font, "book.txt"}).exitCode, 0);
}

// The folder is made by the one mkdir that claims it, so a folder that someone else makes first,
// at any moment before that, is found taken and left as it is: nothing in it is removed.
TEST_F(BookRun, AFolderMadeByAnotherBeforeTheClaimIsNotTouched) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("book.txt", "A fine text.\n");
    mkdir("book", 0777);
    writeWholeFile("book/notes.txt", "keep me");
    const ProgramResult run = runBook(".", {"--font", font, "book.txt"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardError, "veltrana-book: folder \"book\" holds files that "
                                 "veltrana-book did not make (\"notes.txt\"); name another "
                                 "with -o\n");
    EXPECT_EQ(listDirectory("book"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(readWholeFile("book/notes.txt"), "keep me");
}

TEST_F(BookRun, AFolderWhosePathCannotBeResolvedIsNotEmptied) {
    NEED_SYSTEM_SERIF(font);
    // Working far below PATH_MAX, where realpath cannot give a full path: a folder of an earlier
    // run of text.txt that holds the book itself, given as -o with it.
    const std::string part(200, 'd');
    auto inDeepFolder = [&part](bool make) {
        for (int k = 0; k < 25; ++k)
            if ((make && mkdir(part.c_str(), 0777) != 0) || chdir(part.c_str()) != 0) _exit(120);
    };
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t run = fork();
    if (run == 0) {
        inDeepFolder(true);
        mkdir("made", 0777);
        writeWholeFile("made/.veltrana-book", markerText("text.txt"));
        writeWholeFile("made/text.txt", "The book itself.\n");
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        execl(VELTRANA_BOOK_BINARY, VELTRANA_BOOK_BINARY, "--font", font.c_str(), "-o", "made",
              "made/text.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    const std::string said = readUntilClosed(errors[0]);
    EXPECT_EQ(exitCodeOf(run), 2);
    EXPECT_EQ(said.rfind("veltrana-book: cannot find \"made\": File name too long; the folder is "
                         "left as it is\n",
                         0),
              0u)
        << said;
    // The book and the marker are there, and nothing else.
    const pid_t look = fork();
    if (look == 0) {
        inDeepFolder(false);
        struct stat status;
        const bool kept = readWholeFile("made/text.txt") == "The book itself.\n" &&
                          stat("made/100_PANA", &status) != 0 &&
                          stat("made/TimesNewRoman13.mzf", &status) != 0;
        _exit(kept ? 0 : 1);
    }
    EXPECT_EQ(exitCodeOf(look), 0);
    // Too deep for the tests' own clean-up.
    EXPECT_TRUE(runCommand("rm -rf " + part).succeeded);
}

TEST_F(BookRun, PagesThatCannotGoLeaveTheEarlierRunAsItWasOrAside) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("book.txt", "A fine text.\n");
    ASSERT_EQ(runBook(".", {"--font", font, "book.txt"}).exitCode, 0);
    const std::string oldText = readWholeFile("book/text.txt");
    const std::string oldPage = readWholeFile("book/100_PANA/P1000001.bmp");
    writeWholeFile("book.txt", "Another text, as the book was mended.\n");
    // A page folder that cannot be moved: refused before anything changes.
    if (!setImmutable("book/100_PANA", true)) GTEST_SKIP() << "no immutable flag here";
    const ProgramResult stuck = runBook(".", {"--font", font, "book.txt"});
    setImmutable("book/100_PANA", false);
    EXPECT_EQ(stuck.exitCode, 2);
    EXPECT_EQ(stuck.standardError.rfind("veltrana-book: cannot rename \"book/100_PANA\": ", 0), 0u)
        << stuck.standardError;
    EXPECT_EQ(readWholeFile("book/text.txt"), oldText);
    EXPECT_TRUE(readWholeFile("book/100_PANA/P1000001.bmp") == oldPage);
    EXPECT_EQ(listDirectory("book"),
              (std::vector<std::string>{".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                        "text.txt", "veltrana.ini"}));
    // A page that cannot be removed once its folder is aside: the new pages come, the old stay
    // aside with a warning, and the next run removes them.
    ASSERT_TRUE(setImmutable("book/100_PANA/P1000001.bmp", true));
    const ProgramResult aside = runBook(".", {"--font", font, "book.txt"});
    setImmutable("book/.veltrana-book-old-1-100_PANA/P1000001.bmp", false);
    EXPECT_EQ(aside.exitCode, 0) << aside.standardError;
    EXPECT_NE(aside.standardError.find(
                  "veltrana-book: warning: cannot remove \"book/.veltrana-book-old-1-100_PANA/"),
              std::string::npos)
        << aside.standardError;
    EXPECT_EQ(aside.standardOutput, "1 page in book/100_PANA\n");
    EXPECT_EQ(readWholeFile("book/text.txt"), "Another text, as the book was mended.\r\n");
    EXPECT_TRUE(pathExists("book/.veltrana-book-old-1-100_PANA/P1000001.bmp"));
    ASSERT_EQ(runBook(".", {"--font", font, "book.txt"}).exitCode, 0);
    EXPECT_EQ(listDirectory("book"),
              (std::vector<std::string>{".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                        "text.txt", "veltrana.ini"}));
}

TEST_F(BookRun, StoppedRunStopsTheConverterAndARerunTakesTheFolder) {
    NEED_SYSTEM_SERIF(font);
    const std::string copy =
        bookBesideConverter(directory, "mkdir 100_PANA && echo half > 100_PANA/P1000001.bmp\n"
                                       "echo $$ > ../converter.pid\nexec sleep 60\n");
    writeWholeFile("book.txt", "A fine text.\n");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::remove("converter.pid");
        const pid_t run = startProgram(copy, {"--font", font, "book.txt"}, "out", "err");
        ASSERT_TRUE(appears("converter.pid"));
        const pid_t converter = std::atoi(readWholeFile("converter.pid").c_str());
        ASSERT_GT(converter, 0);
        kill(run, signal);
        EXPECT_EQ(exitCodeOf(run), 128 + signal);
        // The converter was waited for: it is gone, not left running on.
        EXPECT_NE(kill(converter, 0), 0);
        EXPECT_TRUE(pathExists("book/.veltrana-book"));
    }
    // The folder is as a re-run takes it: its half page goes, the pages come.
    const ProgramResult again = runBook(".", {"--font", font, "book.txt"});
    ASSERT_EQ(again.exitCode, 0) << again.standardError;
    EXPECT_EQ(readWholeFile("book/100_PANA/P1000001.bmp").size(), bmpPageFileBytes);
}

// Without --codepage the book's language chooses the code page of the font and the text.
TEST_F(BookRun, TheBooksLanguageChoosesTheCodePage) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("buch.html", "<html lang=\"de\"><body><p>Gr\u00FC\u00DFe aus K\u00F6ln, "
                                "\u0141\u00F3d\u017A.</p></body></html>");
    const ProgramResult made = runBook(".", {"--font", font, "--no-hyphens", "buch.html"});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    EXPECT_EQ(made.standardError.rfind("veltrana-book: code page CP1252, from the book's "
                                       "language (de)\n",
                                       0),
              0u)
        << made.standardError;
    EXPECT_EQ(readWholeFile("buch/text.txt"), "Gr\xFC\xDF"
                                              "e aus K\xF6ln, L\xF3"
                                              "dz.\r\n");
    // The font holds the code page's letters: the same strip veltrana-font makes for CP1252.
    ASSERT_EQ(runProgram(".", VELTRANA_FONT_BINARY, {"--codepage", "CP1252", "-o", "ref.mzf", font})
                  .exitCode,
              0);
    EXPECT_TRUE(readWholeFile("buch/TimesNewRoman13.mzf") == readWholeFile("ref.mzf"));
}

TEST_F(BookRun, DefaultFontAndHelp) {
    const std::string ptSerif = "/usr/share/fonts/truetype/paratype/PTF55F.ttf";
    if (pathExists(ptSerif)) {
        writeWholeFile("book.txt", "A fine text.\n");
        const ProgramResult made = runBook(".", {"book.txt"});
        ASSERT_EQ(made.exitCode, 0) << made.standardError;
        EXPECT_EQ(made.standardError.rfind("veltrana-book: code page WINDOWS-1251, the default\n"
                                           "veltrana-book: font: " +
                                               ptSerif + ", 13 px\n",
                                           0),
                  0u)
            << made.standardError;
        ASSERT_EQ(runProgram(".", VELTRANA_FONT_BINARY, {"-o", "ref.mzf", ptSerif}).exitCode, 0);
        EXPECT_TRUE(readWholeFile("book/TimesNewRoman13.mzf") == readWholeFile("ref.mzf"));
    }
    const ProgramResult help = runBook(".", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: veltrana-book [OPTION]... BOOK...\n", 0), 0u);
    for (const char* option :
         {"--output", "--font", "--size", "--codepage", "--format", "--columns", "--device",
          "--page", "--ragged", "--no-hyphens", "--from", "--keep-lines"})
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    // Every kind of book the readers take is named.
    for (const char* kind : {"plain text", "FictionBook 2", "EPUB", "HTML"})
        EXPECT_NE(help.standardOutput.find(kind), std::string::npos) << kind;
    // The presets, one line each, and nothing else done.
    const ProgramResult devices = runBook(".", {"--device", "list"});
    EXPECT_EQ(devices.exitCode, 0);
    EXPECT_EQ(devices.standardError, "");
    for (const char* name :
         {"camera ", "frame ", "frame-wide ", "tv ", "tv-4k ", "phone ", "ereader "})
        EXPECT_NE(devices.standardOutput.find(std::string("\n") + name), std::string::npos) << name;
    const ProgramResult version = runBook(".", {"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput.rfind("veltrana-book ", 0), 0u);
}

TEST(BookSettings, FolderNamedAfterTheBookWithoutItsExtensions) {
    // One extension goes, known or not and in any case, and ".fb2.zip" goes as a pair. A name
    // without one gets "-pages", as the folder cannot share the book's own name. A leading dot
    // starts no extension, and a dot in a directory's name does not count.
    const struct {
        const char* book;
        const char* folder;
    } cases[] = {
        {"book.fb2.zip", "book"},       {"books/War.EPUB", "books/War"},
        {"/a/b/tale.txt", "/a/b/tale"}, {"Tolstoy.War.and.Peace.fb2", "Tolstoy.War.and.Peace"},
        {"notes", "notes-pages"},       {".txt", ".txt-pages"},
        {"scan.djvu", "scan"},          {"dir.v2/story", "dir.v2/story-pages"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultFolderFor(c.book), c.folder) << c.book;
}

using BookDefaultFont = InTempDir;

TEST_F(BookDefaultFont, FirstInstalledCandidateWithAWarningForAFallback) {
    writeWholeFile("second.ttf", "x");
    writeWholeFile("third.ttf", "x");
    symlink("third.ttf", "link.ttf");
    // A directory with a font's name must not count as installed, while the link above, which
    // leads to a file, must.
    mkdir("folder.ttf", 0777);
    const struct {
        std::vector<std::string> candidates;
        const char* chosen;
        const char* warning;
    } cases[] = {
        {{"second.ttf", "third.ttf"}, "second.ttf", ""},
        {{"first.ttf", "second.ttf", "third.ttf"},
         "second.ttf",
         "warning: first.ttf is not installed; using second.ttf instead"},
        {{"folder.ttf", "link.ttf"},
         "link.ttf",
         "warning: folder.ttf is not installed; using link.ttf instead"},
    };
    for (const auto& c : cases) {
        std::string chosen, warning;
        EXPECT_EQ(chooseDefaultFont(c.candidates, chosen, warning), "");
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(warning, c.warning);
    }
    std::string chosen, warning;
    // With no candidate left the result is the message itself, naming all that were tried; success
    // is the empty string.
    EXPECT_EQ(chooseDefaultFont({"a.ttf", "b.ttf"}, chosen, warning),
              "no font given, and none of a.ttf b.ttf is installed; name one with --font");
}

namespace {

// A running text of `paragraphs` paragraphs of Russian and English words, made here.
std::string runningText(int paragraphs) {
    static const char* const words[] = {
        "\xD1\x80\xD0\xB5\xD0\xBA\xD0\xB0",                 // река
        "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD0\xB0", // дорога
        "\xD0\xB8",                                         // и
        "\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5"
        "\xD0\xBA\xD0\xB0",                 // библиотека
        "\xD0\xB2",                         // в
        "\xD1\x82\xD0\xB8\xD1\x85\xD0\xBE", // тихо
        "harbour",
        "the",
        "village",
        "of",
        "remembered",
        "quietly",
        "lanterns",
        "a"};
    std::string text;
    unsigned state = 7;
    for (int p = 0; p < paragraphs; ++p) {
        for (int w = 0; w < 60; ++w) {
            state = state * 1103515245u + 12345u;
            text += words[(state >> 16) % (sizeof words / sizeof words[0])];
            text += w == 59 ? ".\n\n" : (state >> 8) % 9 == 0 ? ", " : " ";
        }
    }
    return text;
}

// The columns of a page, told from its ink: the runs of x that hold ink in the text's rows,
// where a blank stretch wider than `widestBlank` pixels parts two columns.
int inkColumns(const RgbPage& page, int widestBlank, int& leftInk, int& rightInk) {
    std::vector<bool> inked(size_t(page.width), false);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.dark(x, y)) inked[size_t(x)] = true;
    int columns = 0, blank = widestBlank + 1;
    leftInk = rightInk = -1;
    for (int x = 0; x < page.width; ++x) {
        if (!inked[size_t(x)]) {
            ++blank;
            continue;
        }
        if (blank > widestBlank) ++columns;
        if (leftInk < 0) leftInk = x;
        rightInk = x;
        blank = 0;
    }
    return columns;
}

} // namespace

// A run per preset, and with options over a preset and with --page: the pages' size, format
// and columns as their own readers and pixels show them.
TEST_F(BookRun, EveryPresetMakesPagesOfItsDevice) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("long.txt", runningText(300));
    const struct {
        std::vector<std::string> options;
        int width, height, columns, pixelSize;
        const char* extension;
    } cases[] = {
        {{"--device", "camera"}, 3072, 2304, 8, 13, ".jpg"},
        {{"--device", "frame"}, 1024, 768, 2, 16, ".jpg"},
        {{"--device", "frame-wide"}, 1280, 800, 2, 19, ".jpg"},
        {{"--device", "tv"}, 1920, 1080, 2, 28, ".jpg"},
        {{"--device", "tv-4k"}, 3840, 2160, 3, 38, ".jpg"},
        {{"--device", "phone"}, 1080, 2400, 1, 32, ".jpg"},
        {{"--device", "ereader"}, 1072, 1448, 1, 32, ".jpg"},
        {{"--device", "tv", "--columns", "3", "--format", "PNG", "--size", "24"},
         1920,
         1080,
         3,
         24,
         ".png"},
        // For --page the columns follow the text: 0, as many as line 38 says.
        {{"--page", "1366x768"}, 1366, 768, 0, 17, ".jpg"},
        {{"--page", "800x600", "--format", "bmp", "--ragged"}, 800, 600, 0, 13, ".bmp"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const std::string folder = "run" + std::to_string(++run);
        std::vector<std::string> args = {"--font", font, "-o", folder};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("long.txt");
        const ProgramResult made = runBook(".", args);
        ASSERT_EQ(made.exitCode, 0) << made.standardError;
        EXPECT_EQ(made.standardError.rfind("veltrana-book: code page WINDOWS-1251, the default\n"
                                           "veltrana-book: font: " +
                                               font + ", " + std::to_string(c.pixelSize) + " px\n",
                                           0),
                  0u)
            << made.standardError;
        const std::vector<std::string> pages = listDirectory(folder + "/100_PANA");
        ASSERT_GE(pages.size(), 2u); // so that page 1 is full
        EXPECT_EQ(pages[0], std::string("P1000001") + c.extension);
        const RgbPage page = readPage(folder + "/100_PANA/" + pages[0], c.width, c.height);
        ASSERT_FALSE(page.rgb.empty());
        int columns = c.columns;
        if (columns == 0) {
            const std::string settings = readWholeFile(folder + "/veltrana.ini");
            size_t at = 0;
            for (int line = 1; line < 38; ++line)
                at = settings.find("\r\n", at) + 2;
            columns = std::atoi(settings.c_str() + at);
            EXPECT_GE(columns, 1);
        }
        int leftInk = 0, rightInk = 0;
        EXPECT_EQ(inkColumns(page, c.pixelSize * 3 / 2, leftInk, rightInk), columns);
        // The text keeps off the page's edges.
        EXPECT_GE(leftInk, 5);
        EXPECT_LE(rightInk, c.width - 6);
        if (c.width != 3072) {
            EXPECT_GT(leftInk, c.pixelSize / 2);
            EXPECT_LT(rightInk, c.width - 1 - c.pixelSize / 2);
        }
    }
}
