// The Windows side of host_system.h: wide-character calls, with paths in UTF-8 on our side and
// the \\?\ prefix where a full path passes 260 characters (common/wide_text_win32.h).
#include "book/host_system.h"

#include "common/wide_text_win32.h"

#include <windows.h>

namespace host {

namespace {

// The error code is a parameter because a cleanup call such as FindClose may replace what
// GetLastError returns.
std::string systemProblem(const std::string& what, const std::string& path, DWORD error) {
    std::string problem = what;
    problem.append(" \"").append(path).append("\": ").append(systemMessage(error));
    return problem;
}

// A MarkerLock carries the handle as an integer; this and lockOf are each other's inverse, and
// both go through intptr_t so that no bits are lost.
HANDLE handleOf(MarkerLock lock) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(lock));
}

MarkerLock lockOf(HANDLE handle) {
    return static_cast<MarkerLock>(reinterpret_cast<intptr_t>(handle));
}

// The full path of `path` without the \\?\ prefix, as the calls that take no prefix see it.
std::wstring plainFullPath(const std::string& path) {
    std::wstring full = fullPathOf(wideText(path));
    if (full.empty()) return wideText(path);
    // The UNC form is tested first because the shorter prefix matches it too. Dropping 8
    // characters and adding two backslashes turns \\?\UNC\server\share into \\server\share;
    // dropping 4 turns \\?\C:\books into C:\books.
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + full.substr(8);
    if (full.rfind(L"\\\\?\\", 0) == 0) return full.substr(4);
    return full;
}

} // namespace

const char* const converterFileName = "veltrana.exe";
const char* const pathSeparators = "\\/";

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    // Tested before the folder bit, since a junction or a link to a folder carries both bits and
    // must come out as `other`.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::other;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::folder : PathKind::file;
}

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    // The reparse bit is not looked at here, so a link to a folder counts as a folder, although
    // pathKind calls it `other`.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string makeFolder(const std::string& path, bool& existed) {
    existed = false;
    if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    // The error text is returned in this case as well; `existed` only tells the caller why, not
    // whether the name belongs to a folder or a file.
    existed = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return systemProblem("cannot make folder", path, error);
}

std::string listFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found;
    // FindFirstFileW already delivers the first entry, so the loop handles it before asking for
    // the next.
    const HANDLE search = FindFirstFileW(widePath(joinPath(path, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return systemProblem("cannot read folder", path, GetLastError());
    do {
        const std::string name = utf8Text(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    // Running out of entries is the normal end of the loop; any other code means the listing broke
    // off, and `names` may then hold only part of the folder.
    if (error != ERROR_NO_MORE_FILES) return systemProblem("cannot read folder", path, error);
    return {};
}

std::string removeTree(const std::string& path) {
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // Nothing found at the path counts as already removed, so a repeated removal succeeds.
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // RemoveDirectoryW takes only an empty folder, so the entries go first, each by the same
    // rules. The first one that cannot be removed stops the work and leaves the rest standing.
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::vector<std::string> names;
        std::string problem = listFolder(path, names);
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            problem = removeTree(joinPath(path, names[k]));
        if (!problem.empty()) return problem;
    }
    // A link to a folder is removed as a folder, without entering it.
    const BOOL removed = folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
    if (!removed) return systemProblem("cannot remove", path, GetLastError());
    return {};
}

std::string removeEmptyFolder(const std::string& path) {
    if (!RemoveDirectoryW(widePath(path).c_str()))
        return systemProblem("cannot remove folder", path, GetLastError());
    return {};
}

std::string fullPath(const std::string& path, std::string& full) {
    // No access rights are needed to ask for a name, and FILE_FLAG_BACKUP_SEMANTICS is what lets
    // CreateFileW open a folder. The path must exist.
    const HANDLE file = CreateFileW(widePath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return systemProblem("cannot find", path, GetLastError());
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), 0);
    // A buffer that is too small makes the call return the size it needs, a success the length
    // without the terminator. A path needing 300 characters thus gets a buffer of 301 and a second
    // call.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), 0);
    }
    // Saved before CloseHandle, which could replace it.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (length == 0) return systemProblem("cannot find", path, error);
    buffer.resize(length);
    full = utf8Text(buffer);
    return {};
}

std::string renamePath(const std::string& from, const std::string& to) {
    // With no flags the move fails when `to` already exists, so no separate look at the target is
    // needed.
    if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), 0))
        return systemProblem("cannot rename", from, GetLastError());
    return {};
}

MarkerOpen createMarker(const std::string& path, const std::string& text, MarkerLock& lock,
                        std::string& problem) {
    // Shared with no one from the moment it is made, but for removing it: a second run cannot
    // open it.
    const HANDLE file =
        CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // CREATE_NEW decides in one step which run makes the marker. `opened` tells the caller
        // that one was there before, while `missing` further down means that this run made it and
        // holds it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return MarkerOpen::opened;
        problem = systemProblem("cannot write", path, error);
        return MarkerOpen::failed;
    }
    DWORD written = 0;
    if (!WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) ||
        written != text.size()) {
        problem = systemProblem("cannot write", path, GetLastError());
        // The handle is closed first so that the deletion takes effect at once and no half-written
        // marker keeps the name.
        CloseHandle(file);
        DeleteFileW(widePath(path).c_str());
        return MarkerOpen::failed;
    }
    lock = lockOf(file);
    return MarkerOpen::missing;
}

MarkerOpen openMarker(const std::string& path, MarkerLock& lock, std::string& text,
                      std::string& problem) {
    // The open handle is itself the lock: it shares neither reading nor writing, so another run's
    // attempt ends in a sharing violation and is reported as busy. FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link itself rather than its target, so that the attribute check below can refuse it.
    const HANDLE file = CreateFileW(
        widePath(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES | DELETE, FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return MarkerOpen::busy;
        if (error == ERROR_FILE_NOT_FOUND) return MarkerOpen::missing;
        problem = systemProblem("cannot open", path, error);
        return MarkerOpen::failed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        problem = "\"" + path + "\" is no file";
        return MarkerOpen::failed;
    }
    char buffer[4096];
    text.clear();
    for (DWORD got = 0; text.size() < 65536;) {
        // A failed read ends the loop just as the end of the file does, and the text read so far
        // is used.
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        text.append(buffer, got);
    }
    // A marker of an older run is hidden now, as new ones are made.
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) {
        FILE_BASIC_INFO basic{};
        // The attributes the file has are kept and one is added; the times left at zero in the
        // structure stay unchanged on disk. The result is not checked, as the marker serves just
        // as well when visible.
        basic.FileAttributes = information.dwFileAttributes | FILE_ATTRIBUTE_HIDDEN;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    lock = lockOf(file);
    return MarkerOpen::opened;
}

void closeMarker(MarkerLock& lock) {
    // Closing the handle is what lets another run open the marker. The reset to noLock makes a
    // second call harmless.
    if (lock != noLock) CloseHandle(handleOf(lock));
    lock = noLock;
}

std::string checkWritable(const std::string& folder) {
    const std::string probe =
        joinPath(folder, ".veltrana-book." + std::to_string(GetCurrentProcessId()));
    const HANDLE file = CreateFileW(widePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return systemProblem("cannot write in folder", folder, GetLastError());
    CloseHandle(file);
    return {};
}

// The converter works in the folder by relative names: its page folder "NNN_PANA", entered with
// SetCurrentDirectory, and its pages "P1000001.bmp" there, every full path below MAX_PATH.
constexpr size_t workingFolderLimit = MAX_PATH - 1 - sizeof "\\100_PANA\\P1000001.bmp" + 1;

std::string workingFolderProblem(const std::string& folder) {
    // The length is taken from the same form of the path that runProgramIn hands to
    // CreateProcessW, and in wide characters: a Cyrillic letter counts once, though it takes two
    // bytes in UTF-8.
    const size_t length = plainFullPath(folder).size();
    // The limit is 260 - 1 - 23 + 1 = 237, where 23 is the sample name with its terminator. A
    // folder of 237 and the 22 characters of the name make 259, which leaves one for the
    // terminator.
    if (length <= workingFolderLimit) return {};
    return "the folder \"" + folder + "\" is " + std::to_string(length) +
           " characters long as a full path; the converter works in one of at most " +
           std::to_string(workingFolderLimit) +
           " (Windows' 260 for a path, with the page folder and a page's name); name a shorter "
           "one with -o";
}

std::string runnableProblem(const std::string& program) {
    // Asking for FILE_EXECUTE lets the system check the right to run the program without starting
    // it.
    const HANDLE file = CreateFileW(widePath(program).c_str(), GENERIC_READ | FILE_EXECUTE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return systemProblem(missing ? "cannot find the converter" : "cannot run the converter",
                             program, error);
    }
    char start[2] = {};
    DWORD got = 0;
    // Windows programs begin with the letters MZ. A file shorter than two bytes gives a smaller
    // `got` and is refused too.
    const bool program_ = ReadFile(file, start, sizeof start, &got, nullptr) && got == 2 &&
                          start[0] == 'M' && start[1] == 'Z';
    CloseHandle(file);
    if (!program_) return "the converter \"" + program + "\" is no Windows program";
    return {};
}

std::string temporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // A result above MAX_PATH is the size needed, not a length, and the buffer then holds no path.
    // The empty string returned tells the caller that no folder is known.
    if (length == 0 || length > MAX_PATH) return {};
    // A short 8.3 name in %TEMP% ("RUNNER~1") is made long, as this program's own path is.
    wchar_t longName[32768];
    const DWORD longLength = GetLongPathNameW(buffer, longName, 32768);
    std::wstring folder = longLength > 0 && longLength < 32768 ? std::wstring(longName, longLength)
                                                               : std::wstring(buffer, length);
    // GetTempPathW ends its path with a backslash, while ownFolder gives none; without the cut the
    // two would not have the same form.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return utf8Text(folder);
}

std::string ownFolder(std::string& folder) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return systemProblem("cannot find", "this program", GetLastError());
        // A buffer that is too small is filled with a cut name and its own size is returned, so
        // only a smaller length proves the name whole. The sizes tried are 260, 520, 1040 and so
        // on.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::string program = utf8Text(buffer);
    // C:\tools\book.exe gives C:\tools, without a closing backslash.
    folder = program.substr(0, program.find_last_of(pathSeparators));
    return {};
}

bool sameFileName(const std::string& first, const std::string& second) {
    const std::wstring one = wideText(first), other = wideText(second);
    // The ordinal comparison ignores case without regard to the user's language, close to how
    // Windows itself matches file names, so "Book.TXT" and "book.txt" are the same.
    return CompareStringOrdinal(one.data(), int(one.size()), other.data(), int(other.size()),
                                TRUE) == CSTR_EQUAL;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    // Either slash counts as a separator already present, and an empty folder leaves the name
    // relative.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
    return path.append(name);
}

void stopChildWithThisProcess() {
    // The converter runs in a job that ends with this process, however it ends.
}

// No stop signal is recorded on this side, so after a run there is nothing to act on.
void endIfStopped() {}

std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode) {
    // The job is closed, and the converter in it ended, when this process ends: Ctrl+C, a
    // closed console window, the task manager.
    static const HANDLE job = [] {
        const HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            // The static handle is made at the first run, serves all later ones and is not closed
            // here. The system closes it when this process ends, and this flag then ends whatever
            // is still in the job.
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
        }
        return made;
    }();
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // the command line, so it gets a string that can be changed.
    std::wstring commandLine = L"\"" + wideText(program) + L"\"";
    const std::wstring workingFolder = plainFullPath(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(wideText(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, workingFolder.c_str(), &startup, &process))
        return systemProblem("cannot run", program, GetLastError());
    // Where this process is in a job that takes no other, the converter runs without one.
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A crash code above the range of int turns negative, 0xC0000005 into -1073741819, but stays
    // nonzero, which is what the caller tests for.
    exitCode = int(code);
    return {};
}

void takeBackConverterLine() {
    // The Windows converter is no console program: it leaves no line on a console to take back.
}

std::vector<std::string> defaultFontPaths() {
    // The serif beside the program first (the package's ready font), then the system's own.
    std::string folder;
    std::vector<std::string> paths;
    // When the program's own folder cannot be found, this candidate is just left out and the
    // system's font remains.
    if (ownFolder(folder).empty()) paths.push_back(joinPath(folder, "PTSerif-Regular.ttf"));
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // A length of MAX_PATH or more would be the size needed, with no path in the buffer. For
    // C:\Windows the length is 10 and the candidate is C:\Windows\Fonts\times.ttf.
    if (length > 0 && length < MAX_PATH)
        paths.push_back(joinPath(utf8Text(std::wstring(windows, length)), "Fonts\\times.ttf"));
    return paths;
}

} // namespace host
