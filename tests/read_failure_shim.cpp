// Preloaded into the converter by the read-failure tests (LD_PRELOAD): the reads of a file
// named "text.txt" deliver its first VELTRANA_READ_FAILS_AFTER bytes, and every read of it after
// those fails with EIO, as a failing disk or a lost network share fails part-way. Reads of any
// other file, or without the variable, go to the system unchanged.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

long long delivered = 0; // of "text.txt", over all its reads

bool isTheText(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : target, "text.txt") == 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto systemRead = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const char* limitText = std::getenv("VELTRANA_READ_FAILS_AFTER");
    if (limitText == nullptr || !isTheText(fd)) return systemRead(fd, buffer, count);
    const long long limit = std::atoll(limitText);
    if (delivered >= limit) {
        errno = EIO;
        return -1;
    }
    if (count > size_t(limit - delivered)) count = size_t(limit - delivered);
    const ssize_t got = systemRead(fd, buffer, count);
    if (got > 0) delivered += got;
    return got;
}

// What a fortified build calls for read().
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
    return read(fd, buffer, count);
}
