// What veltrana-book asks of the operating system beyond reading and writing a file: folders,
// its own place, and running the converter. host_system_posix.cpp is the POSIX side; a Windows
// side implements the same functions with the wide-character calls, taking and giving paths
// in UTF-8. Every function that can fail gives an empty string or what went wrong.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class PathKind { missing, file, folder, other };

// What stands at `path`, a link not followed.
PathKind pathKind(const std::string& path);

// Whether `path` is a file or a link to one.
bool isFile(const std::string& path);

// A new folder; its parent must exist.
std::string makeFolder(const std::string& path);
// The names in a folder, "." and ".." left out, in no particular order.
std::string listFolder(const std::string& path, std::vector<std::string>& names);
// Removes a file, or a folder with everything in it; a link is removed, never followed.
std::string removeTree(const std::string& path);
// The absolute path of an existing file or folder, links resolved.
std::string fullPath(const std::string& path, std::string& full);

// The folder that holds this program's executable.
std::string ownFolder(std::string& folder);
// The converter's file name in that folder.
extern const char* const converterFileName;
// The characters that end a folder's name in a path.
extern const char* const pathSeparators;
// Joins a folder and a name with the system's separator.
std::string joinPath(const std::string& folder, const std::string& name);

// Runs `program` with no arguments in `folder`, sharing this process's standard streams, and
// waits for it. `exitCode` is its exit status; a program ended by a signal gives 128 plus it.
std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode);

// On a terminal, the converter's last line names its page folder as seen from the book's folder
// ("23 pages in 100_PANA"). Where standard output is the terminal standard error is, this takes
// that line back (the cursor up a line and the line erased), so that veltrana-book's own line,
// which names the folder as seen from where it was started, stands in its place. Called only
// after a conversion that succeeded; elsewhere it writes nothing.
void takeBackConverterLine();

// The fonts tried in this order when none is given: the first is the default, the others are
// fallbacks used with a warning.
std::vector<std::string> defaultFontPaths();

} // namespace host
