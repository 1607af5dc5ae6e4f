#include "common/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string writeFileAtomically(const std::string& path, const std::string& bytes) {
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
    int error = 0;
    for (size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += size_t(count);
        else if (count == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return "";
    unlink(temporary.c_str());
    return "cannot write \"" + path + "\": " + std::strerror(error);
}
