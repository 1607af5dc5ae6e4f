// The converter's two options on Linux, and its progress line: shown on a terminal (a
// pseudo-terminal here), erased at the end (where one line says where the pages went) or
// before a report, and never shown elsewhere.
#include "test_support.h"

#include "fileio/platform.h"

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three pages of text in a font of 10-pixel blocks.
void prepareThreePages() {
    writeWholeFile("TimesNewRoman13.mzf", uniformStripFont(10, 16).file());
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of the text\r\n";
    writeWholeFile("text.txt", text);
}

struct TerminalRun {
    int exitCode;
    std::string output; // what the terminal received
};

// Runs the converter in `directory` with its standard streams on a pseudo-terminal.
TerminalRun runOnTerminal(const std::string& directory) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {-1, "forkpty failed"};
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        execl(VELTRANA_BINARY, VELTRANA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string output = readUntilClosed(terminal);
    return {exitCodeOf(child), output};
}

const std::string erase = "\r\033[K";

} // namespace

using ConverterCommandLine = InTempDir;

TEST_F(ConverterCommandLine, HelpAndVersionTouchNoFile) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the Windows program ignores arguments";
    const ProgramResult help = runProgram(directory, VELTRANA_BINARY, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: veltrana [--help | --version]\n", 0), 0u);
    EXPECT_EQ(help.standardError, "");
    const ProgramResult version = runProgram(directory, VELTRANA_BINARY, {"ignored", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, std::string("veltrana ") + VELTRANA_VERSION + "\n");
    EXPECT_EQ(listDirectory("."), std::vector<std::string>{});
    // Any other argument is ignored: the run converts as ever.
    prepareThreePages();
    const ProgramResult run = runProgram(directory, VELTRANA_BINARY, {"--quiet", "x"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput + run.standardError, "");
    EXPECT_EQ(listDirectory("100_PANA").size(), 3u);
}

// A book or a folder dropped on the converter (its path the only argument, the program started
// in the book's folder): code 87 before any file is read or written. The run's own inputs, the
// folder it works in and names of nothing leave the run as it is.
TEST_F(ConverterCommandLine, ABookOrAFolderGivenIsRefusedBeforeAnyFileIsTouched) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the Windows build: see the wine tests";
    const std::string books = directory + "/Мои книги";
    ASSERT_EQ(mkdir(books.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((books + "/Том 2").c_str(), 0777), 0);
    writeWholeFile(books + "/Книга.epub", "PK\x03\x04 a book");
    const std::string detail = ": veltrana converts text.txt in the folder it is started in; books "
                               "go to veltrana-book\r\n";
    const struct {
        const char* argument;
        const char* shown; // the report's line up to the detail
    } refused[] = {
        {"Книга.epub", "\"Книга.epub\" is a file"},
        {"", "\" is a file"}, // the book's full path: filled in below
        {"Том 2", "\"Том 2\" is a folder"},
        {"..", "\"..\" is a folder"},
        {"/", "\"/\" is a folder"},
    };
    for (const auto& c : refused) {
        const std::string argument = c.argument[0] != '\0' ? c.argument : books + "/Книга.epub";
        SCOPED_TRACE(argument);
        const ProgramResult run =
            runProgram(books, VELTRANA_BINARY, {"--quiet", "nothing.txt", argument});
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError.rfind("Error!\r\nRunError #87 at ", 0), 0u)
            << run.standardError;
        EXPECT_NE(run.standardError.find(c.shown + detail), std::string::npos) << run.standardError;
        EXPECT_EQ(listDirectory(books), (std::vector<std::string>{"Книга.epub", "Том 2"}));
    }
    // The run's own files (by their last name, letters in either case), its folder, and names of
    // nothing: the run converts as without them.
    prepareThreePages();
    writeWholeFile("Serif17.mzf", "");
    int runs = 0;
    for (const std::string& argument :
         {std::string("text.txt"), std::string("./TEXT.TXT"), std::string("veltrana.ini"),
          std::string("TimesNewRoman13.mzf"), std::string("Serif17.MZF"), std::string("."),
          directory, directory + "/", std::string("no such book.epub"), std::string("-x")}) {
        SCOPED_TRACE(argument);
        const ProgramResult run = runProgram(directory, VELTRANA_BINARY, {argument});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_TRUE(
            pathExists(directory + "/" + std::to_string(100 + runs++) + "_PANA/P1000003.bmp"));
    }
}

using ProgressLine = InTempDir;

TEST_F(ProgressLine, ShownOnATerminalAndErasedAtTheEnd) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the Windows program has no terminal";
    prepareThreePages();
    const TerminalRun run = runOnTerminal(directory);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The first page change draws at once; the second may fall within a tenth of a second.
    EXPECT_EQ(run.output.rfind("\rveltrana: 1 page written, ", 0), 0u) << run.output;
    const size_t share = run.output.find("% of text.txt read\033[K");
    ASSERT_NE(share, std::string::npos) << run.output;
    const int percent = std::stoi(run.output.substr(27, share - 27));
    EXPECT_GT(percent, 20);
    EXPECT_LT(percent, 60);
    // Erased at the end, and one line in its place (the terminal ends it with CR LF).
    const std::string closing = erase + "3 pages in 100_PANA\r\n";
    ASSERT_GE(run.output.size(), closing.size());
    EXPECT_EQ(run.output.substr(run.output.size() - closing.size()), closing) << run.output;
    EXPECT_EQ(listDirectory("100_PANA").size(), 3u);
}

// The closing line counts the pages and names the folder the run made; a run that fails leaves
// its report and no such line.
TEST_F(ProgressLine, TheLastLineSaysHowManyPagesWentWhere) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the Windows program has no terminal";
    writeWholeFile("TimesNewRoman13.mzf", uniformStripFont(10, 16).file());
    writeWholeFile("text.txt", "one short paragraph\r\n");
    TerminalRun run = runOnTerminal(directory);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "1 page in 100_PANA\r\n"); // no progress line was drawn to erase
    run = runOnTerminal(directory);
    EXPECT_EQ(run.output, "1 page in 101_PANA\r\n");
    writeWholeFile("text.txt", std::string("\xEF\xBB\xBF") + "text\r\n");
    run = runOnTerminal(directory);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.output.find(" in 10"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RunError #110"), std::string::npos) << run.output;
}

// The report of a failed run erases a progress line first, so that it starts on a clean line.
TEST(ProgressLineReport, AReportFollowsOnAClearedLine) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const int savedError = dup(STDERR_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(errors[1]);
    platform::showProgressLine("veltrana: 2 pages written, 50% of text.txt read", 47);
    platform::showRunErrorReport("\r\nRunError #112 at 00000000\r\n", 29);
    platform::showRunErrorReport("\r\nagain\r\n", 9); // no line to erase any more
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    EXPECT_EQ(readUntilClosed(errors[0]),
              "\rveltrana: 2 pages written, 50% of text.txt read\033[K" + erase +
                  "Error!\r\nRunError #112 at 00000000\r\nError!\r\nagain\r\n");
}

TEST_F(ProgressLine, NothingWhenStandardErrorIsNoTerminal) {
    prepareThreePages();
    const RunResult run = runConverter(directory);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
}
