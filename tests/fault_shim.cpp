// Preloaded into the converter (LD_PRELOAD) by the tests of failures the converter cannot be
// made to meet otherwise. Each failure is asked for by a variable of the environment; without
// them every call goes to the system unchanged.
//   VELTRANA_READ_FAILS_AFTER=N   the reads of a file named "text.txt" deliver its first N
//                                 bytes, and every read of it after those fails with EIO, as a
//                                 failing disk or a lost network share fails part-way
//   VELTRANA_NO_THREADS=1         no thread can be started (pthread_create gives EAGAIN)
//   VELTRANA_NO_SEMAPHORES=1      no semaphore can be made (sem_init gives ENOSYS)
//   VELTRANA_REALLOC_FAILS_FROM=N a realloc of N bytes or more finds no memory
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

template <typename Function> Function systemFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool asked(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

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
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read systemRead = systemFunction<Read>("read");
    if (!asked("VELTRANA_READ_FAILS_AFTER") || !isTheText(fd)) return systemRead(fd, buffer, count);
    const long long limit = std::atoll(std::getenv("VELTRANA_READ_FAILS_AFTER"));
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

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create systemCreate = systemFunction<Create>("pthread_create");
    if (asked("VELTRANA_NO_THREADS")) return EAGAIN;
    return systemCreate(thread, attributes, start, argument);
}

extern "C" int sem_init(sem_t* semaphore, int shared, unsigned value) {
    using Init = int (*)(sem_t*, int, unsigned);
    static const Init systemInit = systemFunction<Init>("sem_init");
    if (asked("VELTRANA_NO_SEMAPHORES")) {
        errno = ENOSYS;
        return -1;
    }
    return systemInit(semaphore, shared, value);
}

extern "C" void* realloc(void* memory, size_t size) {
    using Realloc = void* (*)(void*, size_t);
    static const Realloc systemRealloc = systemFunction<Realloc>("realloc");
    if (asked("VELTRANA_REALLOC_FAILS_FROM") &&
        size >= size_t(std::atoll(std::getenv("VELTRANA_REALLOC_FAILS_FROM")))) {
        errno = ENOMEM;
        return nullptr;
    }
    return systemRealloc(memory, size);
}
