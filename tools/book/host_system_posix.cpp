/*
 * Answers the program's needs from the system with POSIX calls: file kinds, folders, a locked
 * marker file, and the converter as a child process. Functions returning a problem text give an
 * empty string on success, so callers chain them by testing empty(). A marker's descriptor is
 * handed out as a MarkerLock and holds the lock until closeMarker. The signal handler and
 * runProgramIn share runningChild and stopSignal: stopChildWithThisProcess installs the handler,
 * runProgramIn publishes the child's number, and endIfStopped, called after the run, ends this
 * process by the signal that came.
 */
#include "book/host_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

namespace {

// The caller passes the error number, so it can save errno before a cleanup call that might change
// it, as listFolder does.
std::string systemProblem(const std::string& what, const std::string& path, int error) {
    std::string problem = what;
    problem.append(" \"").append(path).append("\": ").append(std::strerror(error));
    return problem;
}

} // namespace

const char* const converterFileName = "veltrana";
const char* const pathSeparators = "/";

// lstat does not follow a symbolic link, so a link gives `other` even when it leads to a folder.
// removeTree relies on this to unlink the link and leave its target's contents alone.
PathKind pathKind(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return PathKind::missing;
    if (S_ISDIR(status.st_mode)) return PathKind::folder;
    if (S_ISREG(status.st_mode)) return PathKind::file;
    return PathKind::other;
}

// stat follows links here, unlike in pathKind: a link to a regular file is a file, and a dangling
// link is neither file nor folder.
bool isFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A problem text comes back even when the name was taken, so a caller content with an existing
// folder must look at `existed`. EEXIST does not tell what kind of thing has the name.
std::string makeFolder(const std::string& path, bool& existed) {
    existed = false;
    if (mkdir(path.c_str(), 0777) == 0) return {};
    existed = errno == EEXIST;
    return systemProblem("cannot make folder", path, errno);
}

std::string listFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return systemProblem("cannot read folder", path, errno);
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // must be zero before each call, and push_back may have changed it in between.
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(folder);
    if (error != 0) return systemProblem("cannot read folder", path, error);
    return {};
}

std::string removeTree(const std::string& path) {
    if (pathKind(path) == PathKind::folder) {
        std::vector<std::string> names;
        // The names are read in full and the folder closed before anything is removed, so the
        // recursion keeps no descriptor open per level. The first problem stops it, and what is
        // already gone stays gone.
        std::string problem = listFolder(path, names);
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            problem = removeTree(joinPath(path, names[k]));
        if (!problem.empty()) return problem;
        if (rmdir(path.c_str()) != 0) return systemProblem("cannot remove folder", path, errno);
        return {};
    }
    // A path that is already missing counts as removed.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return systemProblem("cannot remove", path, errno);
    return {};
}

std::string removeEmptyFolder(const std::string& path) {
    if (rmdir(path.c_str()) != 0) return systemProblem("cannot remove folder", path, errno);
    return {};
}

std::string fullPath(const std::string& path, std::string& full) {
    // With a null buffer realpath allocates the result itself, hence the free below. `full` keeps
    // its old value when the path cannot be resolved.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return systemProblem("cannot find", path, errno);
    full = resolved;
    std::free(resolved);
    return {};
}

std::string renamePath(const std::string& from, const std::string& to) {
    // link and unlink would not take folders; renameat2 with RENAME_NOREPLACE is not on every
    // file system, so a taken name is looked for first (the names are the run's own).
    if (pathKind(to) != PathKind::missing) return systemProblem("cannot rename to", to, EEXIST);
    // rename alone would silently replace a file or an empty folder standing at `to`.
    if (rename(from.c_str(), to.c_str()) != 0) return systemProblem("cannot rename", from, errno);
    return {};
}

namespace {

// Reads what the open file holds, from its start, at most 64 KiB.
std::string readSmallFile(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0; text.size() < 65536;) {
        // pread takes its offset from `at`, so the descriptor's own position neither matters nor
        // moves. A read error ends the loop as the end of the file does, with the text so far.
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, size_t(got));
        at += got;
    }
    return text;
}

bool writeWhole(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        // write may take only part of the text: of 10 bytes it may accept 6, and the next call
        // then offers the 4 from offset 6.
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += size_t(count);
    }
    return true;
}

// Locks the marker for this run: 0, or EWOULDBLOCK when another run holds it. A file system that
// takes no locks (some network and FUSE ones) leaves the marker unlocked rather than every run
// refused.
int lockMarker(int fd) {
    // LOCK_NB makes a held lock fail at once instead of waiting for the other run. The lock
    // belongs to the open file, which is why callers keep the descriptor.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;
}

// Without hard links (FAT, exFAT) the marker is made under its name at once, then locked.
MarkerOpen createMarkerInPlace(const std::string& path, const std::string& text, MarkerLock& lock,
                               std::string& problem) {
    // O_EXCL lets just one run make the name. The results speak of the state found: `opened` means
    // a marker was already there, `missing` that there was none and this run now holds a new one.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) return MarkerOpen::opened;
    int error = fd < 0 ? errno : lockMarker(fd);
    if (error == 0 && !writeWhole(fd, text)) error = errno;
    if (error == 0) {
        lock = fd;
        return MarkerOpen::missing;
    }
    if (fd >= 0) {
        close(fd);
        unlink(path.c_str());
    }
    problem = systemProblem("cannot write", path, error);
    return MarkerOpen::failed;
}

} // namespace

MarkerOpen createMarker(const std::string& path, const std::string& text, MarkerLock& lock,
                        std::string& problem) {
    // Made under a name of its own, locked and written, then linked to its name: a second run
    // never finds the marker unlocked or empty.
    std::string temporary = path + ".XXXXXX";
    // mkstemp writes the letters it picks over the X's, so it needs the string's own buffer;
    // `temporary` holds the real name afterwards.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        // For "a/b/marker" this names "a/b/". Without a slash rfind gives npos, npos + 1 wraps to
        // 0, and the folder is shown empty.
        problem = systemProblem("cannot write in", path.substr(0, path.rfind('/') + 1), errno);
        return MarkerOpen::failed;
    }
    // The mask can only be read by setting it, so it is put back at once. mkstemp makes the file
    // for its owner alone; with a mask of 022 the marker becomes 0644, as a plain open would make
    // it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int error = lockMarker(fd);
    if (error == 0 && !writeWhole(fd, text)) error = errno;
    // link fails with EEXIST when the name is taken, where rename would replace the other run's
    // marker. Both names are the same file, so the lock taken above holds for the new one.
    if (error == 0 && link(temporary.c_str(), path.c_str()) != 0) error = errno;
    unlink(temporary.c_str());
    if (error == 0) {
        lock = fd;
        return MarkerOpen::missing;
    }
    close(fd);
    if (error == EEXIST) return MarkerOpen::opened;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
        return createMarkerInPlace(path, text, lock, problem);
    problem = systemProblem("cannot write", path, error);
    return MarkerOpen::failed;
}

MarkerOpen openMarker(const std::string& path, MarkerLock& lock, std::string& text,
                      std::string& problem) {
    // O_NOFOLLOW refuses a link in the marker's place, and O_NONBLOCK keeps the open from waiting
    // on a FIFO, which the fstat check then turns away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return MarkerOpen::missing;
        problem = systemProblem("cannot open", path, errno);
        return MarkerOpen::failed;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        problem = "\"" + path + "\" is no file";
        return MarkerOpen::failed;
    }
    // The lock comes before the read, so a marker held by another run is reported busy and its
    // text is not taken.
    if (lockMarker(fd) != 0) {
        close(fd);
        return MarkerOpen::busy;
    }
    text = readSmallFile(fd);
    lock = fd;
    return MarkerOpen::opened;
}

void closeMarker(MarkerLock& lock) {
    if (lock != noLock) close(int(lock));
    lock = noLock;
}

std::string checkWritable(const std::string& folder) {
    // A file is really made, since permission bits alone would not show a file system mounted
    // read-only.
    std::string probe = joinPath(folder, ".veltrana-book.XXXXXX");
    const int fd = mkstemp(probe.data());
    if (fd < 0) return systemProblem("cannot write in folder", folder, errno);
    close(fd);
    unlink(probe.c_str());
    return {};
}

std::string workingFolderProblem(const std::string&) {
    // The converter is started in the folder by the path given here; one past PATH_MAX is
    // refused when it cannot be resolved.
    return {};
}

std::string runnableProblem(const std::string& program) {
    struct stat status;
    if (stat(program.c_str(), &status) != 0)
        return systemProblem("cannot find the converter", program, errno);
    if (!S_ISREG(status.st_mode)) return "the converter \"" + program + "\" is no file";
    if (access(program.c_str(), X_OK) != 0)
        return systemProblem("cannot run the converter", program, errno);
    return {};
}

std::string temporaryFolder() {
    return {};
}

std::string ownFolder(std::string& folder) {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return systemProblem("cannot find this program", "/proc/self/exe", errno);
    buffer[length] = '\0';
    // "/opt/book/tool" becomes "/opt/book"; for "/tool" the cut moves one place on, so that "/" is
    // left.
    char* slash = std::strrchr(buffer, '/');
    if (slash == buffer) ++slash; // the root folder itself
    if (slash != nullptr) *slash = '\0';
    folder = buffer;
    return {};
}

bool sameFileName(const std::string& first, const std::string& second) {
    return first == second;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path.append(name);
}

namespace {

volatile sig_atomic_t runningChild = 0; // the converter's process while it runs, else 0
volatile sig_atomic_t stopSignal = 0;   // SIGINT or SIGTERM once one came

// With the converter running, it is stopped first and this process ends once it has; at any
// other moment this process ends at once, the folder as a re-run takes it.
void passOnAndStop(int signal) {
    // Noted before the signal is passed on, so endIfStopped finds it once runProgramIn has seen
    // the child end.
    stopSignal = signal;
    if (runningChild > 0) {
        kill(pid_t(runningChild), signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void stopChildWithThisProcess() {
    // The flags stay zero, without SA_RESTART, so a handled signal can interrupt read and waitpid
    // with EINTR; runProgramIn repeats them for that reason.
    struct sigaction action {};
    action.sa_handler = passOnAndStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction before;
        // A signal ignored when this process started (a background job) stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void endIfStopped() {
    if (stopSignal == 0) return;
    const int signal = stopSignal;
    std::fflush(stdout);
    std::fflush(stderr);
    // Ending by the signal itself lets the parent process see an interrupted run, but skips
    // stdio's flush at exit, hence the two above. Should raise return, SIGINT (2) gives status
    // 130.
    std::signal(signal, SIG_DFL);
    raise(signal);
    _exit(128 + signal);
}

std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode) {
    // The child reports a failed chdir or exec through this pipe, which the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return systemProblem("cannot run", program, errno);
    std::fflush(stdout);
    std::fflush(stderr);
    // No stop signal is handled between the fork and the child's number being known.
    const sigset_t signals = stopSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &signals, &before);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        close(report[0]);
        close(report[1]);
        return systemProblem("cannot run", program, error);
    }
    if (child == 0) {
        close(report[0]);
        // The handler is dropped before the signals are unblocked, so one pending in the child
        // ends it. An ignored signal is left ignored, and exec keeps it so.
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction now;
            if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == passOnAndStop)
                std::signal(signal, SIG_DFL);
        }
        // The signal mask survives exec; left as it is, the converter would start with both stop
        // signals blocked.
        sigprocmask(SIG_SETMASK, &before, nullptr);
        int error = 0;
        if (chdir(folder.c_str()) != 0) {
            error = errno;
        } else {
            char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
            execv(program.c_str(), arguments);
            error = errno;
        }
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    // Set before unblocking, so a signal held back since the fork finds the child and is passed
    // on.
    runningChild = child;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // While this process kept its own write end open, the read below would never see the pipe's
    // end after a successful exec.
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    // A whole int means chdir or exec failed and carries the child's errno; zero bytes mean the
    // converter started.
    if (got == ssize_t(sizeof error)) return systemProblem("cannot run", program, error);
    // A converter killed by signal 9 gives 137, as a shell reports it.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {};
}

void takeBackConverterLine() {
    struct stat output, error;
    // The line is erased only when both streams are the same terminal; otherwise the cursor may
    // not stand below the converter's line.
    if (isatty(STDOUT_FILENO) != 1 || isatty(STDERR_FILENO) != 1 ||
        fstat(STDOUT_FILENO, &output) != 0 || fstat(STDERR_FILENO, &error) != 0 ||
        output.st_rdev != error.st_rdev)
        return;
    static const char lineUpErased[] = "\033[A\r\033[K";
    std::fflush(stdout);
    (void)!write(STDERR_FILENO, lineUpErased, sizeof lineUpErased - 1);
}

std::vector<std::string> defaultFontPaths() {
    return {"/usr/share/fonts/truetype/paratype/PTF55F.ttf",
            "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
            "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
}

} // namespace host
