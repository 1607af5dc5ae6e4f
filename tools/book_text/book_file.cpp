#include "book_text/book_file.h"

#include "common/file_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
