// Files by UTF-8 names. The POSIX build passes a name on as it is; the Windows build opens it
// with the system's UTF-16 calls, so that a name keeps every letter, whatever the code page of
// the system ("ANSI") can show.
#pragma once

#include <cstdio>
#include <string>

// As std::fopen; errno says why on failure.
FILE* openFile(const std::string& path, const char* mode);
// What the name leads to when it is no plain file ("a folder", "a device", "a named pipe",
// "a socket"), so that it can be refused before it is opened: a pipe or a device may never
// end, and opening a named pipe waits for a writer. Empty for a plain file, and for a name
// that leads nowhere (opening it says why).
std::string notPlainFile(const std::string& path);
