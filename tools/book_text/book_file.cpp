#include "book_text/book_file.h"

#include "book_text/book_language.h"

#include "common/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

bool readWholeBook(const std::string& path, std::string& bytes, std::string& problem) {
    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    // The book is held once: room for all of it (as far as the bound) at the start, rather
    // than a string that doubles as it grows.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode))
        bytes.reserve(std::min(size_t(status.st_size), maxBookFileBytes + 1));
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

namespace {

// Reads the book, then writes its text in the code page `mapFor` gives for it.
template <class MapFor>
std::string convert(const std::string& path, const PlainTextOptions& plain,
                    ConvertedBook& converted, const HyphenationChoice& hyphenation, MapFor mapFor) {
    std::string bytes, problem;
    if (!readWholeBook(path, bytes, problem)) return path + ": " + problem;
    try {
        BookText book = readBook(bytes, plain, converted.kind, path);
        std::string().swap(bytes); // the file is not needed while its text is written
        converted.notices = std::move(book.notices);
        converted.language = book.language;
        const CodePageMap* map = nullptr;
        problem = mapFor(converted, map);
        if (!problem.empty()) return path + ": " + problem;
        if (hyphenation.enabled) {
            TextHyphenation hyphenating(hyphenation, book.language, *map, converted.notices);
            converted.text = encodeBook(book, *map, converted.summary, &hyphenating);
            if (hyphenating.keepsSoftHyphens()) converted.notices.push_back(hyphenating.summary());
        } else {
            converted.text = encodeBook(book, *map, converted.summary);
        }
    } catch (const BookProblem& refused) {
        return path + ": " + refused.what();
    } catch (const std::bad_alloc&) {
        return path + ": out of memory";
    }
    return "";
}

} // namespace

std::string convertBook(const std::string& path, const PlainTextOptions& plain,
                        const CodePageMap& map, ConvertedBook& converted,
                        const HyphenationChoice& hyphenation) {
    return convert(path, plain, converted, hyphenation,
                   [&](ConvertedBook&, const CodePageMap*& chosen) {
                       chosen = &map;
                       return std::string();
                   });
}

std::string convertBookInItsCodePage(const std::string& path, const PlainTextOptions& plain,
                                     CodePageMap& map, ConvertedBook& converted,
                                     const HyphenationChoice& hyphenation) {
    return convert(
        path, plain, converted, hyphenation, [&](ConvertedBook& book, const CodePageMap*& chosen) {
            book.codePage = codePageForBook(book.language, book.encodingFound, book.codePageReason);
            chosen = &map;
            return mapCodePage(book.codePage.c_str(), map);
        });
}
