#include "book/host_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

namespace {

std::string systemProblem(const std::string& what, const std::string& path, int error) {
    std::string problem = what;
    problem.append(" \"").append(path).append("\": ").append(std::strerror(error));
    return problem;
}

} // namespace

const char* const converterFileName = "veltrana";
const char* const pathSeparators = "/";

PathKind pathKind(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return PathKind::missing;
    if (S_ISDIR(status.st_mode)) return PathKind::folder;
    if (S_ISREG(status.st_mode)) return PathKind::file;
    return PathKind::other;
}

bool isFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0) return systemProblem("cannot make folder", path, errno);
    return {};
}

std::string listFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return systemProblem("cannot read folder", path, errno);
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
        std::string problem = listFolder(path, names);
        for (size_t k = 0; problem.empty() && k < names.size(); ++k)
            problem = removeTree(joinPath(path, names[k]));
        if (!problem.empty()) return problem;
        if (rmdir(path.c_str()) != 0) return systemProblem("cannot remove folder", path, errno);
        return {};
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return systemProblem("cannot remove", path, errno);
    return {};
}

std::string fullPath(const std::string& path, std::string& full) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return systemProblem("cannot find", path, errno);
    full = resolved;
    std::free(resolved);
    return {};
}

std::string ownFolder(std::string& folder) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return systemProblem("cannot find this program", "/proc/self/exe", errno);
    buffer[length] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (slash == buffer) ++slash; // the root folder itself
    if (slash != nullptr) *slash = '\0';
    folder = buffer;
    return {};
}

std::string joinPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path.append(name);
}

std::string runProgramIn(const std::string& program, const std::string& folder, int& exitCode) {
    // The child reports a failed chdir or exec through this pipe, which the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return systemProblem("cannot run", program, errno);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return systemProblem("cannot run", program, error);
    }
    if (child == 0) {
        close(report[0]);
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
    if (got == ssize_t(sizeof error)) return systemProblem("cannot run", program, error);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {};
}

void takeBackConverterLine() {
    struct stat output, error;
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
