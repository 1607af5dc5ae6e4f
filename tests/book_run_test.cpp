// veltrana-book against the three programs run by hand: a UTF-8 text and an EPUB to pages in
// each format and with fewer columns, a large font, the folder it makes and empties, refusals
// that leave nothing behind, and a conversion that fails.
#include "test_support.h"

#include "book/book_folder.h"
#include "book/default_font.h"
#include "book/settings_text.h"
#include "book_fixtures.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ProgramResult runBook(const std::string& directory, const std::vector<std::string>& args) {
    return runProgram(directory, VELTRANA_BOOK_BINARY, args);
}

// The serif the tests render, or empty when neither Liberation is installed.
std::string systemSerif() {
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"})
        if (pathExists(path)) return path;
    return "";
}

#define NEED_SYSTEM_SERIF(font)                                                                    \
    const std::string font = systemSerif();                                                        \
    if (font.empty())                                                                              \
    GTEST_SKIP() << "no Liberation Serif installed (fonts-liberation2 or fonts-liberation)"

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
    const std::string mark = "line spacing for this font: ";
    const size_t at = report.find(mark);
    if (at == std::string::npos) return -1;
    return std::atoi(report.c_str() + at + mark.size());
}

struct Layout {
    std::string format; // line 36, or empty for none
    int columns = 8;
    std::vector<int> left, right; // lines 18 to 25 and 27 to 34 for fewer columns
};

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
    if (!layout.format.empty() || layout.columns != 8)
        lines.insert(lines.end(), {"format", layout.format.empty() ? "BMP" : layout.format,
                                   "columns", std::to_string(layout.columns)});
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
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names, listDirectory(byHand));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.substr(name.size() - extension.size()), extension);
        const std::string mine = readWholeFile(made + "/" + name);
        const std::string theirs = readWholeFile(byHand + "/" + name);
        if (extension == ".bmp") {
            EXPECT_TRUE(mine == theirs); // not printed: 7 MB each
        } else {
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
    for (size_t k = 0; k < c.options.size(); ++k) {
        if (c.options[k] == "--size") fontArgs.insert(fontArgs.end(), {"--size", c.options[k + 1]});
        if (c.options[k] == "--keep-lines") textArgs.push_back("--keep-lines");
        if (c.options[k] == "--codepage")
            for (auto* list : {&fontArgs, &textArgs})
                list->insert(list->end(), {"--codepage", c.options[k + 1]});
    }
    const HandRun hand =
        runByHand(std::string(c.label) + "-hand", book, fontArgs, c.layout, textArgs);
    const std::string folder = c.label;
    // The same notices and replacement summary, each line under veltrana-book's name, after
    // the code page the book chose when none was given.
    const bool chosen =
        std::find(c.options.begin(), c.options.end(), "--codepage") == c.options.end();
    std::string summary =
        (chosen ? "veltrana-book: code page WINDOWS-1251, the default\n" : "") + hand.textReport;
    const std::string textName = "veltrana-text: ";
    for (size_t at = summary.find(textName); at != std::string::npos;
         at = summary.find(textName, at + 1))
        summary.replace(at, textName.size(), "veltrana-book: ");
    EXPECT_EQ(made.standardError, summary);
    EXPECT_EQ(listDirectory(folder),
              (std::vector<std::string>{".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                        "text.txt", "veltrana.ini"}));
    EXPECT_TRUE(readWholeFile(folder + "/TimesNewRoman13.mzf") == hand.font);
    EXPECT_EQ(readWholeFile(folder + "/text.txt"), hand.text);
    // The settings: the default lines with the font's spacing, lines 35 to 38 only when asked.
    const std::string settings = readWholeFile(folder + "/veltrana.ini");
    const std::string handSettings = readWholeFile(folder + "-hand/veltrana.ini");
    const size_t end34 = handSettings.find("format\r\n");
    EXPECT_EQ(settings.substr(0, end34), handSettings.substr(0, end34));
    if (end34 == std::string::npos) {
        EXPECT_EQ(settings.size(), handSettings.size());
    } else {
        std::vector<std::string> lines;
        for (size_t at = 0; at < settings.size();) {
            const size_t cr = settings.find("\r\n", at);
            lines.push_back(settings.substr(at, cr - at));
            at = cr + 2;
        }
        ASSERT_EQ(lines.size(), 38u);
        EXPECT_EQ(lines[35], c.layout.format.empty() ? "BMP" : c.layout.format);
        EXPECT_EQ(lines[37], std::to_string(c.layout.columns));
    }
    const size_t pages = listDirectory(folder + "-hand/100_PANA").size();
    EXPECT_EQ(made.standardOutput, std::to_string(pages) +
                                       (pages == 1 ? " page in " : " pages in ") + folder +
                                       "/100_PANA\n");
    if (c.moreParagraphs > 0) {
        EXPECT_GT(pages, 1u);
    }
    expectSamePages(folder + "/100_PANA", folder + "-hand/100_PANA", c.extension);
}

} // namespace

using BookRun = InTempDir;

TEST_F(BookRun, TextAndEpubToPagesInEveryFormatAsByHand) {
    NEED_SYSTEM_SERIF(font);
    const BookCase cases[] = {
        {"plain", false, {}, {"", 8, {}, {}}, ".bmp"},
        {"png", true, {"--format", "PNG"}, {"PNG", 8, {}, {}}, ".png"},
        {"jpeg", false, {"--format=jpeg=80", "--keep-lines"}, {"JPEG 80", 8, {}, {}}, ".jpg"},
        {"jpg", true, {"--format", "JPG"}, {"JPEG", 8, {}, {}}, ".jpg"},
        {"bmp", true, {"--format", "BMP"}, {"BMP", 8, {}, {}}, ".bmp"},
        {"latin", false, {"--codepage", "CP1252"}, {"", 8, {}, {}}, ".bmp"},
        {"pngtext", false, {"--format", "png"}, {"PNG", 8, {}, {}}, ".png"},
    };
    for (const BookCase& c : cases)
        compareWithHandRun(font, c);
    // Without options the settings are the default file but for line 4.
    std::vector<std::string> lines = defaultSettingsLines();
    const HandRun hand = runByHand("check", "plain.txt", {font}, {"", 8, {}, {}});
    lines[3] = std::to_string(hand.lineSpacing);
    EXPECT_EQ(readWholeFile("plain/veltrana.ini"), joinLines(lines));
    long inside = 0, outside = 0;
    countInkOfDefaultTextArea(readPage("plain/100_PANA/P1000001.bmp"), inside, outside);
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST_F(BookRun, FewerColumnsAreWiderBetweenTheDefaultOuterEdges) {
    NEED_SYSTEM_SERIF(font);
    const BookCase cases[] = {
        {"one", false, {"--columns", "1"}, {"", 1, {5}, {3062}}, ".bmp", 400},
        {"four",
         true,
         {"--columns=4", "--format", "png"},
         {"PNG", 4, {5, 777, 1549, 2321}, {746, 1518, 2290, 3062}},
         ".png"},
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
    // Whatever lies in it now goes, subfolders too; the pages are again in 100_PANA.
    writeWholeFile("books/war/notes.txt", "mine");
    writeWholeFile("books/war/100_PANA/P1000009.bmp", "old");
    mkdir("books/war/101_PANA", 0777);
    writeWholeFile("books/war/101_PANA/P1000001.bmp", "old");
    const ProgramResult again = runBook("books", {"--font", font, "war.fb2.zip"});
    ASSERT_EQ(again.exitCode, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, "1 page in war/100_PANA\n");
    EXPECT_EQ(listDirectory("books/war"),
              (std::vector<std::string>{".veltrana-book", "100_PANA", "TimesNewRoman13.mzf",
                                        "text.txt", "veltrana.ini"}));
    EXPECT_EQ(listDirectory("books/war/100_PANA"), std::vector<std::string>{"P1000001.bmp"});
    // An existing empty folder is taken as it is; a refused book there leaves it empty.
    mkdir("empty", 0777);
    writeWholeFile("bad.txt", std::string("a\0b", 3));
    EXPECT_EQ(runBook(".", {"--font", font, "-o", "empty", "bad.txt"}).exitCode, 2);
    EXPECT_EQ(listDirectory("empty"), std::vector<std::string>{});
    const ProgramResult intoEmpty =
        runBook(".", {"--font", font, "-o", "empty", "books/war.fb2.zip"});
    ASSERT_EQ(intoEmpty.exitCode, 0) << intoEmpty.standardError;
    EXPECT_EQ(intoEmpty.standardOutput, "1 page in empty/100_PANA\n");
    EXPECT_TRUE(pathExists("empty/.veltrana-book"));
}

// veltrana-book on a pseudo-terminal: what the terminal received, and with `outputToFile` its
// standard output written to that file instead.
struct TerminalRun {
    int exitCode;
    std::string shown;
};

TerminalRun runBookOnTerminal(const std::vector<std::string>& args,
                              const std::string& outputToFile = "") {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {-1, "forkpty failed"};
    if (child == 0) {
        if (!outputToFile.empty()) {
            const int file = open(outputToFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(VELTRANA_BOOK_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VELTRANA_BOOK_BINARY, argv.data());
        _exit(127);
    }
    const std::string shown = readUntilClosed(terminal);
    return {exitCodeOf(child), shown};
}

// On a terminal the converter leaves its own last line, which names the page folder from inside
// the book's folder; veltrana-book's line, naming it from here, takes its place.
TEST_F(BookRun, OnATerminalOneLineSaysWhereThePagesAre) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("book.txt", "A fine text.\n");
    TerminalRun run = runBookOnTerminal({"--font", font, "-o", directory + "/pages", "book.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.shown;
    const std::string codePageLine = "veltrana-book: code page WINDOWS-1251, the default\r\n";
    const std::string converterLine = "1 page in 100_PANA\r\n";
    const std::string ownLine = "1 page in " + directory + "/pages/100_PANA\r\n";
    EXPECT_EQ(run.shown, codePageLine + converterLine + "\033[A\r\033[K" + ownLine);
    // With standard output elsewhere, the converter's line is all the terminal shows.
    run = runBookOnTerminal({"--font", font, "-o", directory + "/pages", "book.txt"},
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
    const struct {
        std::vector<std::string> args;
        const char* message; // the line but for "veltrana-book: " and its end, or its start
    } cases[] = {
        {{"-o", "full", "book.txt"}, "folder \"full\" holds files that veltrana-book did not make"},
        {{"-o", "plainfile", "book.txt"}, "\"plainfile\" exists and is no folder"},
        {{"-o", "made", "made/inner.txt"}, "\"made/inner.txt\" lies in the folder \"made\""},
        {{"-o", "nowhere/deeper", "book.txt"}, "cannot make folder \"nowhere/deeper\": No such"},
        {{"--columns", "9", "book.txt"}, "bad number of columns \"9\": give one from 1 to 8"},
        {{"--columns", "0", "book.txt"}, "bad number of columns \"0\""},
        {{"--columns", "4x", "book.txt"}, "bad number of columns \"4x\""},
        {{"--format", "GIF", "book.txt"}, "bad page format \"GIF\""},
        {{"--format", "JPEG=0", "book.txt"}, "bad page format \"JPEG=0\""},
        {{"--format", "PNG=5", "book.txt"}, "bad page format \"PNG=5\""},
        {{"--size", "0", "book.txt"}, "bad size \"0\": give a pixel size from 1 to 1000"},
        {{"--size", "200", "book.txt"}, "at size 200: "},
        {{"--codepage", "UTF-8", "book.txt"}, "code page \"UTF-8\" is not a single-byte code page"},
        {{"--frm", "x", "book.txt"}, "unknown option '--frm' (see --help)"},
        {{"--font"}, "option '--font' needs a value"},
        {{}, "no book given (see --help)"},
        {{"book.txt", "binary.txt"}, "give one book, not several"},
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
    const ProgramResult failed = runProgram(".", copy.c_str(), {"--font", font, "book.txt"});
    EXPECT_EQ(failed.exitCode, 4);
    EXPECT_EQ(failed.standardError.rfind("veltrana-book: code page WINDOWS-1251, the default\n"
                                         "Error!\nRunError #101 at 0001:0002\n"
                                         "veltrana-book: the conversion failed",
                                         0),
              0u)
        << failed.standardError;
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(readWholeFile("book/100_PANA/P1000001.bmp"), "half\n");
    EXPECT_TRUE(pathExists("book/text.txt"));
    // Without a converter beside it, the same: the folder stays for another try.
    std::remove("bin/veltrana");
    const ProgramResult missing = runProgram(".", copy.c_str(), {"--font", font, "book.txt"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_NE(missing.standardError.find("cannot run \"" + directory + "/bin/veltrana\""),
              std::string::npos)
        << missing.standardError;
    EXPECT_EQ(listDirectory("book"),
              (std::vector<std::string>{".veltrana-book", "TimesNewRoman13.mzf", "text.txt",
                                        "veltrana.ini"}));
}

// Without --codepage the book's language chooses the code page of the font and the text.
TEST_F(BookRun, TheBooksLanguageChoosesTheCodePage) {
    NEED_SYSTEM_SERIF(font);
    writeWholeFile("buch.html", "<html lang=\"de\"><body><p>Gr\u00FC\u00DFe aus K\u00F6ln, "
                                "\u0141\u00F3d\u017A.</p></body></html>");
    const ProgramResult made = runBook(".", {"--font", font, "buch.html"});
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
        EXPECT_EQ(made.standardError, "veltrana-book: code page WINDOWS-1251, the default\n");
        ASSERT_EQ(runProgram(".", VELTRANA_FONT_BINARY, {"-o", "ref.mzf", ptSerif}).exitCode, 0);
        EXPECT_TRUE(readWholeFile("book/TimesNewRoman13.mzf") == readWholeFile("ref.mzf"));
    }
    const ProgramResult help = runBook(".", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: veltrana-book [OPTION]... BOOK\n", 0), 0u);
    for (const char* option : {"--output", "--font", "--size", "--codepage", "--format",
                               "--columns", "--from", "--keep-lines"})
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    // Every kind of book the readers take is named.
    for (const char* kind : {"plain text", "FictionBook 2", "EPUB", "HTML"})
        EXPECT_NE(help.standardOutput.find(kind), std::string::npos) << kind;
    const ProgramResult version = runBook(".", {"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput.rfind("veltrana-book ", 0), 0u);
}

TEST(BookSettings, ColumnEdgesOfEqualWidthWithTheDefaultGap) {
    const struct {
        int columns;
        std::vector<int> left, right; // of the columns used
    } cases[] = {
        {1, {5}, {3062}},
        {2, {5, 1549}, {1518, 3062}},
        {3, {5, 1034, 2063}, {1003, 2032, 3061}}, // 3057 - 2 * 31 = 2995 = 3 * 998 + 1
        {4, {5, 777, 1549, 2321}, {746, 1518, 2290, 3062}},
        {7, {5, 446, 887, 1328, 1769, 2210, 2651}, {415, 856, 1297, 1738, 2179, 2620, 3061}},
    };
    const ColumnEdges defaults = columnEdges(8);
    EXPECT_EQ(std::vector<int>(defaults.left, defaults.left + 8),
              (std::vector<int>{5, 410, 794, 1177, 1560, 1943, 2327, 2702}));
    EXPECT_EQ(std::vector<int>(defaults.right, defaults.right + 8),
              (std::vector<int>{379, 784, 1167, 1550, 1934, 2317, 2700, 3062}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const ColumnEdges edges = columnEdges(c.columns);
        EXPECT_EQ(std::vector<int>(edges.left, edges.left + c.columns), c.left);
        EXPECT_EQ(std::vector<int>(edges.right, edges.right + c.columns), c.right);
        for (int k = c.columns; k < 8; ++k) {
            EXPECT_EQ(edges.left[k], defaults.left[k]);
            EXPECT_EQ(edges.right[k], defaults.right[k]);
        }
    }
}

TEST(BookSettings, FolderNamedAfterTheBookWithoutItsExtensions) {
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
    EXPECT_EQ(chooseDefaultFont({"a.ttf", "b.ttf"}, chosen, warning),
              "no font given, and none of a.ttf b.ttf is installed; name one with --font");
}
