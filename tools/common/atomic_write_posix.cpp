#include "common/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int writeAll(int fd, const std::string& bytes) {
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += size_t(count);
        else if (count == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A device, a pipe or a socket (/dev/stdout, /dev/null, a named pipe) is written as it is:
// renaming a file over it would put a plain file in its place.
std::string writeInPlace(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : writeAll(fd, bytes);
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return "";
    return "cannot write \"" + path + "\": " + std::strerror(error);
}

} // namespace

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
    struct stat target, link;
    if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
        return writeInPlace(path, bytes);
    // A symbolic link to a file stays: the file it leads to is the one replaced.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* const resolved = realpath(path.c_str(), nullptr);
        if (resolved != nullptr) {
            const std::string file = resolved;
            std::free(resolved);
            return writeFileAtomically(file, bytes);
        }
    }
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = directory + "." + base + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return "cannot create a file in \"" + (directory.empty() ? "." : directory) +
               "\": " + std::strerror(errno);
    // mkstemp makes the file private; the file gets the modes of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int error = writeAll(fd, bytes);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return "";
    unlink(temporary.c_str());
    return "cannot write \"" + path + "\": " + std::strerror(error);
}
