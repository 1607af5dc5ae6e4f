// veltrana-text: writes the text of a book (plain text, FB2, EPUB) as veltrana reads it.
#include "book_text/book_file.h"
#include "book_text/book_kind.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "book_text/command_line.h"
#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/console_program.h"
#include "common/same_file.h"

#include <cstdio>
#include <libxml/parser.h>
#include <new>

namespace {

int fail(const std::string& problem) {
    writeConsoleText(stderr, "veltrana-text: " + problem + "\n");
    return 2;
}

int convert(const TextOptions& options) {
    // "auto": the book's language or its text's encoding chooses the code page.
    const bool chosenByBook = options.codePage == autoCodePage;
    CodePageMap map;
    std::string problem = chosenByBook ? "" : mapCodePage(options.codePage.c_str(), map);
    if (!problem.empty()) return fail(problem);
    // Writing the text would replace the book it is read from.
    if (isSameFile(options.bookPath, options.outputPath))
        return fail(options.bookPath + ": it is the output file too; name another with --output");
    // An XML book may declare a code page, which libxml2 then reads from our tables. A code
    // page libxml2 has no room for is refused by it, in its own words, only when a book
    // declares that code page.
    registerCodePageEncodings();
    ConvertedBook book;
    const PlainTextOptions plain{options.encoding, options.keepLines};
    problem = chosenByBook ? convertBookInItsCodePage(options.bookPath, plain, map, book,
                                                      options.hyphenation)
                           : convertBook(options.bookPath, plain, map, book, options.hyphenation);
    if (!problem.empty()) return fail(problem);
    const std::string& codePage = chosenByBook ? book.codePage : options.codePage;
    if (chosenByBook)
        writeConsoleText(stderr, "veltrana-text: code page " + codePage + ", " +
                                     book.codePageReason + "\n");
    problem = writeFileAtomically(options.outputPath, book.text);
    if (!problem.empty()) return fail(problem);
    for (const std::string& notice : book.notices)
        writeConsoleText(stderr, "veltrana-text: " + notice + "\n");
    const std::string replaced = summaryLine(book.summary, codePage, map);
    if (!replaced.empty()) writeConsoleText(stderr, "veltrana-text: " + replaced + "\n");
    writeConsoleText(stdout, options.outputPath + ": " + std::to_string(book.summary.paragraphs) +
                                 (book.summary.paragraphs == 1 ? " paragraph, " : " paragraphs, ") +
                                 std::to_string(book.text.size()) + " bytes in " + codePage +
                                 ", from " + kindName(book.kind) +
                                 (book.compressed ? ", gzip-compressed" : "") + "\n");
    return 0;
}

int writeText(int argc, char** argv) {
    TextOptions options;
    std::string problem;
    int status = 0;
    switch (readTextCommandLine(argc, argv, options, problem)) {
    case TextAction::showHelp:
        std::fputs(textUsage, stdout);
        return 0;
    case TextAction::showVersion:
        std::printf("veltrana-text %s\n", VELTRANA_VERSION);
        return 0;
    case TextAction::fail:
        return fail(problem);
    case TextAction::convert:
        status = convert(options);
        break;
    }
    xmlCleanupParser();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    ConsoleProgram program(argc, argv);
    return program.finish(writeText(program.argc(), program.argv()));
}
