// The Windows side of host_system.h: wide-character calls, with paths in UTF-8 on our side.
#include "book/host_system.h"

#include <windows.h>

namespace host {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), length);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

std::string systemProblem(const std::string& what, const std::string& path, DWORD error) {
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string reason = message != nullptr ? narrow(message) : "error " + std::to_string(error);
    if (message != nullptr) LocalFree(message);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    std::string problem = what;
    problem.append(" \"").append(path).append("\": ").append(reason);
    return problem;
}

} // namespace

const char* const converterFileName = "veltrana.exe";
const char* const pathSeparators = "\\/";

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::other;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::folder : PathKind::file;
}

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string makeFolder(const std::string& path) {
    if (!CreateDirectoryW(wide(path).c_str(), nullptr))
        return systemProblem("cannot make folder", path, GetLastError());
    return {};
}

std::string listFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide(joinPath(path, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return systemProblem("cannot read folder", path, GetLastError());
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return systemProblem("cannot read folder", path, error);
    return {};
}

std::string removeTree(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::vector<std::string> names;
        std::string problem = listFolder(path, names);
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            problem = removeTree(joinPath(path, names[k]));
        if (!problem.empty()) return problem;
    }
    // A link to a folder is removed as a folder, without entering it.
    const BOOL removed =
        folder ? RemoveDirectoryW(wide(path).c_str()) : DeleteFileW(wide(path).c_str());
    if (!removed) return systemProblem("cannot remove", path, GetLastError());
    return {};
}

std::string fullPath(const std::string& path, std::string& full) {
    const HANDLE file =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemProblem("cannot find", path, GetLastError());
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), 0);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (length == 0) return systemProblem("cannot find", path, error);
    buffer.resize(length);
    full = narrow(buffer);
    return {};
}

std::string ownFolder(std::string& folder) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return systemProblem("cannot find", "this program", GetLastError());
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::string program = narrow(buffer);
    folder = program.substr(0, program.find_last_of(pathSeparators));
    return {};
}

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
    return path.append(name);
}

std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode) {
    std::wstring commandLine = L"\"" + wide(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                        nullptr, wide(folder).c_str(), &startup, &process))
        return systemProblem("cannot run", program, GetLastError());
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    exitCode = int(code);
    return {};
}

void takeBackConverterLine() {
    // The Windows converter is no console program: it leaves no line on a console to take back.
}

std::vector<std::string> defaultFontPaths() {
    // The serif beside the program first (the package's ready font), then the system's own.
    std::string folder;
    std::vector<std::string> paths;
    if (ownFolder(folder).empty()) paths.push_back(joinPath(folder, "PTSerif-Regular.ttf"));
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        paths.push_back(joinPath(narrow(std::wstring(windows, length)), "Fonts\\times.ttf"));
    return paths;
}

} // namespace host
