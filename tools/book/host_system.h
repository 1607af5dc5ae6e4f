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

// Whether `path` is a folder or a link to one.
bool isFolder(const std::string& path);

// A new folder; its parent must exist. Making it is the check whether it was there: `existed`
// is set when something of that name was, and then nothing was made.
std::string makeFolder(const std::string& path, bool& existed);
// The names in a folder, "." and ".." left out, in no particular order.
std::string listFolder(const std::string& path, std::vector<std::string>& names);
// Removes a file, or a folder with everything in it; a link is removed, never followed.
std::string removeTree(const std::string& path);
// Removes a folder only when it is empty.
std::string removeEmptyFolder(const std::string& path);
// The absolute path of an existing file or folder, links resolved.
std::string fullPath(const std::string& path, std::string& full);
// Renames a file or folder; a name already taken is not replaced.
std::string renamePath(const std::string& from, const std::string& to);

// The marker file of a book's folder, held open and locked for as long as the run uses the
// folder: flock on POSIX, an open that shares nothing on Windows (where the marker is hidden).
using MarkerLock = long long;
constexpr MarkerLock noLock = -1;
enum class MarkerOpen { opened, missing, busy, failed };
// Makes the marker with `text` in it, locked from the first moment it has its name: `missing`
// tells that it was made; `opened` that a marker of that name was there already (nothing
// made); `failed` with `problem` set when it could not be made.
MarkerOpen createMarker(const std::string& path, const std::string& text, MarkerLock& lock,
                        std::string& problem);
// Opens and locks an existing marker and reads it: `busy` when another run holds it, `missing`
// when there is none.
MarkerOpen openMarker(const std::string& path, MarkerLock& lock, std::string& text,
                      std::string& problem);
void closeMarker(MarkerLock& lock);
// Whether a new file can be made in `folder`: a file made and removed again.
std::string checkWritable(const std::string& folder);
// Empty, or why the converter could not work in `folder` (a path too long for it).
std::string workingFolderProblem(const std::string& folder);

// The folder that holds this program's executable.
std::string ownFolder(std::string& folder);
// The converter's file name in that folder.
extern const char* const converterFileName;
// Empty when `program` is a file this system can run, else why not.
std::string runnableProblem(const std::string& program);
// The folder of temporary files (Windows' %TEMP%, where it unpacks a program started from
// inside a zip); empty on POSIX, which does no such thing.
std::string temporaryFolder();
// Whether two file names are one name to this system's file names: the same bytes on POSIX,
// the same letters in either case on Windows.
bool sameFileName(const std::string& first, const std::string& second);
// The characters that end a folder's name in a path.
extern const char* const pathSeparators;
// Joins a folder and a name with the system's separator.
std::string joinPath(const std::string& folder, const std::string& name);

// Runs `program` with no arguments in `folder`, sharing this process's standard streams, and
// waits for it. `exitCode` is its exit status; a program ended by a signal gives 128 plus it.
// When this process is told to stop (SIGINT or SIGTERM on POSIX; on Windows the program runs
// in a job that ends with this process) the program is stopped too.
std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode);
// From here on, SIGINT and SIGTERM stop the converter child with this process, which ends by the
// same signal once the child has ended. Nothing to do on Windows.
void stopChildWithThisProcess();
// Whether this process was told to stop while a child ran: then it ends the same way now.
void endIfStopped();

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
