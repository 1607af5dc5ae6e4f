// Files by UTF-8 names. The POSIX build passes a name on as it is; the Windows build opens it
// with the system's UTF-16 calls, so that a name keeps every letter, whatever the code page of
// the system ("ANSI") can show.
#pragma once

#include <cstdio>
#include <string>

// As std::fopen; errno says why on failure.
FILE* openFile(const std::string& path, const char* mode);
