// Whether two names lead to one file: the POSIX side in same_file_posix.cpp, the Windows side
// in same_file_win32.cpp.
#pragma once

#include <string>

// True when both names exist and are the same file, also through a symbolic or a hard link
// (the same device and inode, or volume and file index).
bool isSameFile(const std::string& first, const std::string& second);
