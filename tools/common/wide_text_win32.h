// UTF-8 and the UTF-16 of the Windows calls, for the Windows sides of the console programs.
#pragma once

#include <string>

// Bytes that are no UTF-8 become U+FFFD.
std::wstring wideText(const std::string& utf8);
std::string utf8Text(const wchar_t* wide, size_t length);
std::string utf8Text(const std::wstring& wide);

// The system's words for an error code, in UTF-8, without the line end and the full stop.
std::string systemMessage(unsigned long code);

// The full path of `path` as GetFullPathNameW makes it, or empty when it cannot.
std::wstring fullPathOf(const std::wstring& path);

// A path for the system's wide calls: as it is while its full form is short, else that full form
// with the \\?\ prefix (\\?\UNC\ for a share), which lets the calls pass 260 characters; also for
// a file named like a device (common/device_names.h), which is the file only so.
std::wstring widePath(const std::string& utf8);
