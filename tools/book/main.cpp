// veltrana-book: from a book to pages in one command. It makes a folder for the book, writes the
// strip font, the text and the settings there, and runs the converter in it.
#include "book/book_folder.h"
#include "book/command_line.h"
#include "book/default_font.h"
#include "book/host_system.h"
#include "book/settings_text.h"
#include "book_text/book_file.h"
#include "book_text/book_kind.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/console_program.h"
#include "font_maker/glyph_render.h"
#include "font_maker/strip_image.h"

#include <cstdio>
#include <libxml/parser.h>
#include <new>
#include <vector>

namespace {

constexpr int exitRefused = 2;
constexpr int exitConversionFailed = 4;
constexpr const char* pageFolderName = "100_PANA";
constexpr const char* fontFileName = "TimesNewRoman13.mzf";
constexpr const char* textFileName = "text.txt";
constexpr const char* settingsFileName = "veltrana.ini";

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

// The strip font as veltrana-font makes it, and the line spacing that fits it.
bool makeFont(const BookOptions& options, const CodePageMap& characters, std::string& image,
              int& lineSpacing, std::string& problem) {
    std::vector<int> keptApart; // cells drawn otherwise to keep their marks apart
    problem =
        makeStrip({options.fontPath.c_str(), options.pixelSize, RenderMode::mono, 128, characters},
                  keptApart);
    if (!problem.empty()) return false;
    image = stripImage();
    lineSpacing = fittingLineSpacing();
    return true;
}

size_t countPages(const std::string& folder) {
    std::vector<std::string> names;
    if (!host::listFolder(folder, names).empty()) return 0;
    return names.size();
}

int convert(BookOptions& options) {
    if (options.folder.empty()) options.folder = defaultFolderFor(options.bookPath);
    const std::string& folder = options.folder;
    FolderState state = FolderState::missing;
    std::string problem = inspectFolder(folder, state);
    if (problem.empty()) problem = checkNotInside(options.bookPath, folder, state);
    std::string fontWarning; // said once the run is not refused, so that a refusal is one line
    if (problem.empty() && chooseFont(options, fontWarning, problem))
        problem = checkNotInside(options.fontPath, folder, state);
    // Without --codepage the book chooses: its language, or its plain text's encoding.
    const bool chosenByBook = options.codePage.empty();
    CodePageMap characters;
    if (problem.empty() && !chosenByBook)
        problem = mapCodePage(options.codePage.c_str(), characters);
    if (problem.empty()) problem = registerCodePageEncodings();
    if (!problem.empty()) return fail(problem);

    // The text as veltrana-text writes it, then the font for its code page.
    ConvertedBook book;
    const PlainTextOptions plain{options.encoding, options.keepLines};
    problem = chosenByBook ? convertBookInItsCodePage(options.bookPath, plain, characters, book)
                           : convertBook(options.bookPath, plain, characters, book);
    if (!problem.empty()) return fail(problem);
    if (chosenByBook) options.codePage = book.codePage;
    std::string font;
    if (!makeFont(options, characters, font, options.page.lineSpacing, problem))
        return fail(problem);
    const std::string settings = settingsFileText(options.page);
    if (!fontWarning.empty()) say(fontWarning);

    problem = prepareFolder(folder, state, options.bookPath);
    const struct {
        const char* name;
        const std::string& bytes;
    } files[] = {{fontFileName, font}, {textFileName, book.text}, {settingsFileName, settings}};
    for (const auto& file : files)
        if (problem.empty())
            problem = writeFileAtomically(host::joinPath(folder, file.name), file.bytes);
    if (!problem.empty()) {
        undoFolder(folder, state);
        return fail(problem);
    }
    if (chosenByBook) say("code page " + book.codePage + ", " + book.codePageReason);
    for (const std::string& notice : book.notices)
        say(notice);
    const std::string replaced = summaryLine(book.summary, options.codePage, characters);
    if (!replaced.empty()) say(replaced);

    std::string ownFolder;
    problem = host::ownFolder(ownFolder);
    const std::string converter = host::joinPath(ownFolder, host::converterFileName);
    int exitCode = 0;
    if (problem.empty()) problem = host::runProgramIn(converter, folder, exitCode);
    if (problem.empty() && exitCode != 0)
        problem = "the conversion failed (" + converter + " ended with exit status " +
                  std::to_string(exitCode) + "); what it wrote stays in \"" + folder + "\"";
    if (!problem.empty()) {
        say(problem);
        return exitConversionFailed;
    }
    const std::string pages = host::joinPath(folder, pageFolderName);
    const size_t count = countPages(pages);
    host::takeBackConverterLine();
    writeConsoleText(stdout, std::to_string(count) + (count == 1 ? " page in " : " pages in ") +
                                 pages + "\n");
    return 0;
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

int main(int argc, char** argv) {
    ConsoleProgram program(argc, argv);
    return program.finish(makePages(program.argc(), program.argv()));
}
