#include "book/host_system.h"

#include "common/wide_text_win32.h"

#include <cstdio>
#include <windows.h>

namespace host {

namespace {

std::string systemProblem(const std::string& what, const std::string& path, DWORD error) {
    std::string problem = what;
    problem.append(" \"").append(path).append("\": ").append(systemMessage(error));
    return problem;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The path as the file system names it at the end of every link, without the "\\?\" that
// the system puts before it.
std::string finalPath(HANDLE file, std::string& full) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return "error";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    full = utf8Text(path);
    return {};
}

} // namespace

const char* const converterFileName = "veltrana.exe";
const char* const pathSeparators = "\\/:";

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    // A link or a junction is neither: it is not followed.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::other;
    return PathKind::file;
}

std::string makeFolder(const std::string& path) {
    if (!CreateDirectoryW(wideText(path).c_str(), nullptr))
        return systemProblem("cannot make folder", path, GetLastError());
    return {};
}

std::string listFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wideText(joinPath(path, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only an empty drive's root has not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND) return {};
        return systemProblem("cannot read folder", path, error);
    }
    do {
        const std::string name = utf8Text(found.cFileName, wcslen(found.cFileName));
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return systemProblem("cannot read folder", path, error);
    return {};
}

std::string removeTree(const std::string& path) {
    const std::wstring wide = wideText(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::vector<std::string> names;
        std::string problem = listFolder(path, names);
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            problem = removeTree(joinPath(path, names[k]));
        if (!problem.empty()) return problem;
    }
    // A read-only file could not be deleted.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(wide.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    // A link to a folder is removed as a folder, the link alone.
    if (folder ? !RemoveDirectoryW(wide.c_str()) : !DeleteFileW(wide.c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return systemProblem(folder ? "cannot remove folder" : "cannot remove", path, error);
    }
    return {};
}

std::string fullPath(const std::string& path, std::string& full) {
    const HANDLE file = CreateFileW(wideText(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemProblem("cannot find", path, GetLastError());
    const bool found = finalPath(file, full).empty();
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!found) return systemProblem("cannot find", path, error);
    return {};
}

std::string ownFolder(std::string& folder) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return systemProblem("cannot find this program", "", GetLastError());
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string program = utf8Text(path);
    const size_t separator = program.find_last_of("\\/");
    folder = separator == std::string::npos ? "." : program.substr(0, separator);
    return {};
}

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && !isSeparator(path.back()) && path.back() != ':') path.push_back('\\');
    return path.append(name);
}

std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode) {
    // The program's name is its whole command line: the converter takes no arguments.
    std::wstring commandLine = L"\"" + wideText(program) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    std::fflush(stderr);
    if (!CreateProcessW(wideText(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, wideText(folder).c_str(), &startup, &process))
        return systemProblem("cannot run", program, GetLastError());
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
    const DWORD error = GetLastError();
    CloseHandle(process.hProcess);
    if (!known) return systemProblem("cannot run", program, error);
    exitCode = int(code);
    return {};
}

std::vector<std::string> defaultFontPaths() {
    // The package brings Liberation Serif beside the programs; Windows has Times New Roman.
    std::vector<std::string> fonts;
    std::string folder;
    if (!ownFolder(folder).empty()) folder = ".";
    fonts.push_back(joinPath(folder, "LiberationSerif-Regular.ttf"));
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        fonts.push_back(joinPath(utf8Text(windows, length), "Fonts\\times.ttf"));
    return fonts;
}

} // namespace host
