/*
 * Finds the folder of hyphenation patterns from the running program's own path and words the
 * advice for a language that has none.
 */
#include "book_text/hyphenation.h"

#include "common/wide_text_win32.h"

#include <windows.h>

std::string patternFolder() {
    // The folder "hyphen" beside the program.
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW cuts a path that does not fit and returns the buffer size, so only a
    // smaller length is complete.
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return "hyphen";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    return utf8Text(folder) + "\\hyphen";
}

std::string missingPatternsAdvice(const std::string&) {
    return "the Windows package brings those of ru, uk, en-us, en-gb and de only";
}
