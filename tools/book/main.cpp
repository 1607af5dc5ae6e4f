// veltrana-book: from a book to pages in one command. It makes a folder for the book, writes the
// strip font, the text and the settings there, and runs the converter in it.
#include "book/book_folder.h"
#include "book/command_line.h"
#include "book/default_font.h"
#include "book/device_presets.h"
#include "book/host_system.h"
#include "book/page_choice.h"
#include "book/settings_text.h"
#include "book_text/book_file.h"
#include "book_text/book_kind.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/console_program.h"

#include <algorithm>
#include <cstdio>
#include <libxml/parser.h>
#include <new>
#include <vector>

namespace {

// Returned for anything that goes wrong before the converter is started; exitConversionFailed is
// for the converter not being found, not starting or ending with a nonzero status.
constexpr int exitRefused = 2;
constexpr int exitConversionFailed = 4;
constexpr const char* pageFolderName = "100_PANA";
// The settings file names this same font on its second line, whichever font was chosen, so the two
// names must change together.
constexpr const char* fontFileName = "TimesNewRoman13.mzf";
constexpr const char* textFileName = "text.txt";
constexpr const char* settingsFileName = "veltrana.ini";

// Messages go to stderr, which leaves stdout to the page count, the help and the version.
void say(const std::string& line) {
    writeConsoleText(stderr, "veltrana-book: " + line + "\n");
}

int fail(const std::string& problem) {
    say(problem);
    return exitRefused;
}

// The font given, or the first default one installed; a fallback gets a warning.
bool chooseFont(BookOptions& options, std::string& warning, std::string& problem) {
    if (!options.fontPath.empty()) return true;
    problem = chooseDefaultFont(host::defaultFontPaths(), options.fontPath, warning);
    return problem.empty();
}

// Counts every entry in the folder, whatever its name. A folder that cannot be listed counts as 0
// pages, not as an error.
size_t countPages(const std::string& folder) {
    std::vector<std::string> names;
    if (!host::listFolder(folder, names).empty()) return 0;
    return names.size();
}

std::string pagesText(size_t count) {
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

// What the books of a run share: the options, the converter, and the strip font made last with
// its code page, which the next book takes when it wants the same code page.
struct Run {
    BookOptions options;     // as the command line gives them
    std::string fontWarning; // said before the first book that is written, once
    bool warningSaid = false;
    std::string converter;
    std::string fontCodePage; // the code page of `font`; empty before the first is made
    BookOptions fontOptions;  // the options as that font leaves them: size, spacing, typesetting
    CodePageMap characters;
    std::string font;
    std::string typesetting; // why there is no line 40, or empty; said with the font's line
    bool fontSaid = false;
};

// Makes the strip font for `codePage`, unless the font made last is for it.
std::string fontFor(Run& run, const std::string& codePage) {
    if (!run.fontCodePage.empty() && run.fontCodePage == codePage) return {};
    run.fontCodePage.clear();
    BookOptions options = run.options;
    options.codePage = codePage;
    std::string problem = mapCodePage(codePage.c_str(), run.characters);
    if (!problem.empty()) return problem;
    run.typesetting = checkTypesetting(options, run.characters);
    problem = makeBookFont(options, run.characters, run.font);
    if (!problem.empty()) return problem;
    run.fontOptions = options;
    run.fontCodePage = codePage;
    run.fontSaid = false;
    return {};
}

// The names a folder given on the command line stands for: ends of a book's name, also gzipped.
bool isBookFileName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (lower.size() > 3 && lower.compare(lower.size() - 3, 3, ".gz") == 0)
        lower.erase(lower.size() - 3);
    for (const char* end : {".epub", ".fb2", ".fb2.zip", ".html", ".htm", ".xhtml", ".txt"}) {
        const std::string ending = end;
        if (lower.size() > ending.size() &&
            lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// What the command line names, in turn: a book as it is, a folder's books in the order of their
// names, not looking into its folders; a folder without books, with why it is refused.
struct GivenBook {
    std::string path;
    std::string refusal;
};

// True when there are several or a folder among them: then a summary line ends the run.
bool gatherBooks(const std::vector<std::string>& given, std::vector<GivenBook>& books) {
    bool folders = false;
    for (const std::string& path : given) {
        if (!host::isFolder(path)) {
            books.push_back({path, ""});
            continue;
        }
        folders = true;
        std::vector<std::string> names;
        std::string problem = host::listFolder(path, names);
        std::sort(names.begin(), names.end());
        size_t found = 0;
        for (const std::string& name : names) {
            const std::string book = host::joinPath(path, name);
            if (isBookFileName(name) && host::isFile(book)) {
                books.push_back({book, ""});
                ++found;
            }
        }
        if (problem.empty() && found == 0)
            problem = "folder \"" + path +
                      "\" holds no book (.epub .fb2 .fb2.zip .html .htm .xhtml .txt, also .gz)";
        if (!problem.empty()) books.push_back({path, problem});
    }
    return folders || given.size() > 1;
}

// The converter beside this program, when it can run; else why not.
std::string findConverter(std::string& converter) {
    std::string ownFolder;
    std::string problem = host::ownFolder(ownFolder);
    if (!problem.empty()) return problem;
    if (runsFromInsideZip(ownFolder, host::temporaryFolder()))
        return "this copy runs from inside a zip (\"" + ownFolder +
               "\"), where the converter is not beside it: extract the whole zip first "
               "(Extract All), then drop the books on the veltrana-book.exe extracted";
    converter = host::joinPath(ownFolder, host::converterFileName);
    return host::runnableProblem(converter);
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of(host::pathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One book to pages, in a folder of its own: the exit status, and the pages made.
int makeBook(Run& run, const std::string& bookPath, size_t& pageCount) {
    const std::string folder =
        run.options.folder.empty() ? defaultFolderFor(bookPath) : run.options.folder;
    // The text as veltrana-text writes it, before anything is written, and the font for its
    // code page: without --codepage the book's language or its text's encoding chooses it.
    ConvertedBook book;
    const PlainTextOptions plain{run.options.encoding, run.options.keepLines};
    const bool chosenByBook = run.options.codePage.empty();
    std::string problem;
    if (chosenByBook) {
        CodePageMap characters;
        problem = convertBookInItsCodePage(bookPath, plain, characters, book,
                                           {run.options.hyphenate, ""});
        if (problem.empty()) problem = fontFor(run, book.codePage);
    } else {
        problem = fontFor(run, run.options.codePage);
        if (problem.empty())
            problem =
                convertBook(bookPath, plain, run.characters, book, {run.fontOptions.hyphenate, ""});
    }
    BookOptions& options = run.fontOptions;
    options.bookPath = bookPath;
    if (problem.empty()) problem = host::workingFolderProblem(folder);
    BookFolder claimed;
    if (problem.empty())
        problem = claimFolder(folder, fileName(bookPath), {bookPath, options.fontPath}, claimed);
    if (!problem.empty()) return fail(problem);
    // Every check is done: the earlier pages go aside, the new files come.
    const std::string settings = settingsFileText(pageForText(options, book.text));
    problem = setAsideOldPages(claimed);
    const struct {
        const char* name;
        const std::string& bytes;
    } files[] = {{fontFileName, run.font}, {textFileName, book.text}, {settingsFileName, settings}};
    for (const auto& file : files)
        if (problem.empty())
            problem = writeFileAtomically(host::joinPath(folder, file.name), file.bytes);
    if (!problem.empty()) {
        undoClaim(claimed);
        return fail(problem);
    }
    const std::string leftAside = removeOldPages(claimed);
    if (!run.warningSaid && !run.fontWarning.empty()) say(run.fontWarning);
    run.warningSaid = true;
    if (chosenByBook) say("code page " + book.codePage + ", " + book.codePageReason);
    if (!run.fontSaid) {
        say(fontLine(options));
        if (!run.typesetting.empty()) say(run.typesetting);
        run.fontSaid = true;
    }
    if (!leftAside.empty()) say(leftAside);
    for (const std::string& notice : book.notices)
        say(notice);
    const std::string replaced = summaryLine(book.summary, options.codePage, run.characters);
    if (!replaced.empty()) say(replaced);

    int exitCode = 0;
    problem = host::runProgramIn(run.converter, folder, exitCode);
    host::endIfStopped();
    if (problem.empty() && exitCode != 0)
        problem = "the conversion failed (" + run.converter + " ended with exit status " +
                  std::to_string(exitCode) + "); what it wrote stays in \"" + folder + "\"";
    const std::string pages = host::joinPath(folder, pageFolderName);
    pageCount = problem.empty() ? countPages(pages) : 0;
    releaseFolder(claimed);
    if (!problem.empty()) {
        say(problem);
        return exitConversionFailed;
    }
    host::takeBackConverterLine();
    writeConsoleText(stdout, pagesText(pageCount) + " in " + pages + "\n");
    return 0;
}

// Every book in turn; a failing one does not stop the others. The status is the highest of
// the books'.
int convert(BookOptions& options) {
    host::stopChildWithThisProcess();
    Run run;
    run.options = options;
    std::string problem = findConverter(run.converter);
    if (!problem.empty()) {
        say(problem);
        return exitConversionFailed;
    }
    std::vector<GivenBook> books;
    const bool severalOrFolder = gatherBooks(options.books, books);
    if (!run.options.folder.empty() && books.size() > 1)
        return fail("-o names the folder of one book, and \"" + options.books.front() +
                    "\" holds " + std::to_string(books.size()) + "; leave -o out");
    // The font file, the same for every book; with --codepage its strip font too, refused
    // before any book when it cannot be made.
    chooseFont(run.options, run.fontWarning, problem);
    if (problem.empty()) problem = registerCodePageEncodings();
    if (problem.empty() && !run.options.codePage.empty())
        problem = fontFor(run, run.options.codePage);
    if (!problem.empty()) return fail(problem);

    int status = 0;
    size_t totalPages = 0, bookCount = 0;
    std::vector<std::string> failed;
    for (const GivenBook& book : books) {
        size_t pages = 0;
        const int bookStatus =
            book.refusal.empty() ? makeBook(run, book.path, pages) : fail(book.refusal);
        bookCount += book.refusal.empty() ? 1 : 0;
        totalPages += pages;
        if (bookStatus != 0) failed.push_back(book.path);
        if (bookStatus > status) status = bookStatus;
    }
    if (severalOrFolder) {
        std::string summary = std::to_string(bookCount) +
                              (bookCount == 1 ? " book: " : " books: ") + pagesText(totalPages);
        if (!failed.empty()) {
            summary += "; " + std::to_string(failed.size()) + " failed: ";
            for (size_t k = 0; k < failed.size(); ++k)
                summary += (k == 0 ? "" : ", ") + failed[k];
        }
        writeConsoleText(stdout, summary + "\n");
    }
    return status;
}

int makePages(int argc, char** argv) {
    BookOptions options;
    std::string problem;
    int status = 0;
    switch (readBookCommandLine(argc, argv, options, problem)) {
    case BookAction::showHelp:
        std::fputs(bookUsage, stdout);
        return 0;
    case BookAction::showVersion:
        std::printf("veltrana-book %s\n", VELTRANA_VERSION);
        return 0;
    case BookAction::showDevices:
        std::fputs(devicePresetTable().c_str(), stdout);
        return 0;
    case BookAction::fail:
        return fail(problem);
    case BookAction::convert:
        status = convert(options);
        break;
    }
    xmlCleanupParser();
    return status;
}

} // namespace

// The arguments are taken from program, not from main's own parameters, and the status passes
// through finish() on its way out.
int main(int argc, char** argv) {
    ConsoleProgram program(argc, argv);
    return program.finish(makePages(program.argc(), program.argv()));
}
