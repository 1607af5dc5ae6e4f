// veltrana-text: writes the text of a book (plain text, FB2, EPUB) as veltrana reads it.
#include "book_text/book_kind.h"
#include "book_text/code_page_encodings.h"
#include "book_text/code_page_output.h"
#include "book_text/command_line.h"
#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/console_program.h"
#include "common/file_names.h"
#include "common/same_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libxml/parser.h>
#include <new>

namespace {

int fail(const std::string& problem) {
    std::fprintf(stderr, "veltrana-text: %s\n", problem.c_str());
    return 2;
}

// A book file may be at most this large; its text is bounded further (maxBookTextBytes).
constexpr size_t maxBookFileBytes = size_t(256) << 20;

// The whole file; false with `problem` set when it cannot be read.
bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem) {
    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= maxBookFileBytes)
        bytes.append(chunk, got);
    if (bytes.size() > maxBookFileBytes) {
        std::fclose(file);
        problem =
            "larger than " + std::to_string(maxBookFileBytes >> 20) + " MiB, more than a book";
        return false;
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) problem = std::string("cannot read it: ") + std::strerror(error);
    return !failed;
}

int convert(const TextOptions& options) {
    CodePageMap map;
    std::string problem = mapCodePage(options.codePage.c_str(), map);
    if (!problem.empty()) return fail(problem);
    problem = registerCodePageEncodings();
    if (!problem.empty()) return fail(problem);
    // Writing the text would replace the book it is read from.
    if (isSameFile(options.bookPath, options.outputPath))
        return fail(options.bookPath + ": it is the output file too; name another with --output");
    std::string bytes;
    if (!readWholeBook(options.bookPath, bytes, problem))
        return fail(options.bookPath + ": " + problem);
    BookKind kind = BookKind::plainText;
    OutputSummary summary;
    std::string text;
    try {
        const BookText book = readBook(bytes, {options.encoding, options.keepLines}, kind);
        text = encodeBook(book, options.codePage, map, summary);
    } catch (const BookProblem& refused) {
        return fail(options.bookPath + ": " + refused.what());
    } catch (const std::bad_alloc&) {
        return fail(options.bookPath + ": out of memory");
    }
    problem = writeFileAtomically(options.outputPath, text);
    if (!problem.empty()) return fail(problem);
    const std::string replaced = summaryLine(summary, options.codePage, map);
    if (!replaced.empty()) std::fprintf(stderr, "veltrana-text: %s\n", replaced.c_str());
    std::printf("%s: %zu paragraph%s, %zu bytes in %s, from %s\n", options.outputPath.c_str(),
                summary.paragraphs, summary.paragraphs == 1 ? "" : "s", text.size(),
                options.codePage.c_str(), kindName(kind));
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
