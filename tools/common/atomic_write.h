// Writing a finished file (a strip font, a text): the POSIX side in atomic_write_posix.cpp, the
// Windows side in atomic_write_win32.cpp.
#pragma once

#include <string>

// Writes the file under a temporary name in the target's directory and renames it, so that a
// failure leaves no file behind. Empty, or the reason it failed.
std::string writeFileAtomically(const std::string& path, const std::string& bytes);
