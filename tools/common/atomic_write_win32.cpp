/*
 * Writes the bytes to a temporary file in the target's own folder and then renames it over the
 * target, so the old content stays until all the new bytes are written. Once the temporary exists,
 * the first error stops the work, the temporary is deleted and the reason is returned.
 */
#include "common/atomic_write.h"

#include "common/wide_text_win32.h"

#include <cstdio>
#include <windows.h>

namespace {

// Creates a new file of a name no other file has, beside the target; INVALID_HANDLE_VALUE with
// the last error set when it cannot.
HANDLE createTemporary(const std::string& stem, std::string& name) {
    const DWORD process = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char suffix[32];
        // For stem "out/.a.txt" in process 1234 the names tried are "out/.a.txt.1234.0",
        // "out/.a.txt.1234.1" and so on.
        std::snprintf(suffix, sizeof suffix, ".%lu.%u", (unsigned long)process, attempt);
        name = stem + suffix;
        const HANDLE file = CreateFileW(widePath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CREATE_NEW refuses a name in use; only that refusal moves on to the next number.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
    // The colon counts too: "C:a.txt" splits into "C:" and "a.txt".
    const size_t separator = path.find_last_of("/\\:");
    const std::string directory =
        separator == std::string::npos ? "" : path.substr(0, separator + 1);
    const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
    std::string temporary;
    const HANDLE file = createTemporary(directory + "." + base, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot create a file in \"" + (directory.empty() ? "." : directory) +
               "\": " + systemMessage(GetLastError());
    DWORD error = 0;
    for (size_t written = 0; written < bytes.size() && error == 0;) {
        // WriteFile counts in a DWORD, so large contents go out in pieces of at most 1 GiB.
        const DWORD chunk =
            DWORD(bytes.size() - written < 0x40000000 ? bytes.size() - written : 0x40000000);
        DWORD count = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &count, nullptr))
            error = GetLastError();
        else if (count == 0)
            error = ERROR_WRITE_FAULT;
        written += count;
    }
    // The file was opened without sharing, so it must be closed before the rename.
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    const std::wstring wideTemporary = widePath(temporary);
    if (error == 0 &&
        !MoveFileExW(wideTemporary.c_str(), widePath(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        error = GetLastError();
    if (error == 0) return "";
    DeleteFileW(wideTemporary.c_str());
    return "cannot write \"" + path + "\": " + systemMessage(error);
}
