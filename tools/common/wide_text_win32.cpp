/*
 * Converts between UTF-8 and UTF-16 and builds on that the system's error texts and the paths for
 * the wide calls. The conversions and fullPathOf call the system twice, first for the size and
 * then for the content. widePath is the entry point for file names: it returns the plain path
 * whenever a full path cannot be made.
 */
#include "common/wide_text_win32.h"

#include "common/device_names.h"

#include <windows.h>

std::wstring wideText(const std::string& utf8) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8Text(const wchar_t* wide, size_t length) {
    if (length == 0) return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, int(length), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string utf8Text(const std::wstring& wide) {
    return utf8Text(wide.data(), wide.size());
}

std::string systemMessage(unsigned long code) {
    wchar_t text[512];
    // No arguments are passed for placeholders such as %1, so they must be left as they stand.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text / sizeof text[0], nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.'))
        --length;
    if (length == 0) return "Windows error " + std::to_string(code);
    return utf8Text(text, length);
}

std::wstring fullPathOf(const std::wstring& path) {
    // The first call counts the closing null, the second does not: "C:\a" gives 5, then 4. A
    // second result that does not fit means the path grew in between, and counts as failure.
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    return full;
}

std::wstring widePath(const std::string& utf8) {
    const std::wstring path = wideText(utf8);
    // A path that already has a prefix is left alone.
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
    // A file named like a device ("aux.fb2.zip") is the file only by the prefix; its folder's
    // full path is taken, as the name's own would be the device's. Only a file that is there:
    // a name given for output ("NUL") stays the device.
    const size_t slash = utf8.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    const bool device = isDeviceName(name);
    std::wstring full;
    if (device) {
        const std::wstring folder =
            slash == std::string::npos ? L"." : wideText(utf8.substr(0, slash + 1));
        full = fullPathOf(folder);
        if (full.empty()) return path;
        // A drive root such as "C:\" already ends in a backslash.
        if (full.back() != L'\\') full.push_back(L'\\');
        full += wideText(name);
    } else {
        full = fullPathOf(path);
        if (full.empty()) return path;
    }
    // CreateDirectoryW takes 248 characters at most without the prefix, the others 259.
    if (!device && full.size() < MAX_PATH - 12) return path;
    // "\\server\share\a" becomes "\\?\UNC\server\share\a", and "C:\a" becomes "\\?\C:\a".
    const std::wstring prefixed =
        full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    if (device && GetFileAttributesW(prefixed.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
    return prefixed;
}
