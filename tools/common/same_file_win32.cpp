/*
 * Opens both names just long enough to read their identity and compares volume serial number and
 * file index, so different spellings of one path match. If either name cannot be opened, the
 * answer is false.
 */
#include "common/same_file.h"
#include "common/wide_text_win32.h"

#include <windows.h>

namespace {

// The volume and index of the named file, following links; false when it cannot be opened.
bool identify(const std::string& name, BY_HANDLE_FILE_INFORMATION& information) {
    // Access 0 asks for attributes alone, without reading or writing; the backup flag is what lets
    // a folder be opened.
    const HANDLE file = CreateFileW(widePath(name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known;
}

} // namespace

bool isSameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one, other;
    if (!identify(first, one) || !identify(second, other)) return false;
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
