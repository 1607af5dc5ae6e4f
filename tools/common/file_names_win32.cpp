#include "common/file_names.h"
#include "common/wide_text_win32.h"

#include <windows.h>

FILE* openFile(const std::string& path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(widePath(path).c_str(), wideMode.c_str());
}

std::string notPlainFile(const std::string& path) {
    // The same name openFile opens: a file named like a device ("aux.fb2.zip") is that file.
    const std::wstring name = widePath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "a folder";
    // Device names (NUL, CON, COM1, ...) and pipes (\\.\pipe\...) open as files of another type.
    HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type == FILE_TYPE_PIPE) return "a named pipe";
    if (type == FILE_TYPE_CHAR) return "a device";
    return "";
}
