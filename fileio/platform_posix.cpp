// The platform boundary on POSIX systems. Failures are reported with the Windows codes the rest
// of the converter speaks; a folder opened as a file, and a file without any write permission
// opened for writing, fail with "access denied" as they do on Windows, also for root.
#include "fileio/io_codes.h"
#include "fileio/platform.h"
#include "fileio/run_end.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

struct ErrnoCode {
    int errnoValue;
    int32_t code;
};

constexpr ErrnoCode errnoCodes[] = {
    {ENOENT, codeFileNotFound},      {ENOTDIR, codePathNotFound},    {EACCES, codeAccessDenied},
    {EPERM, codeAccessDenied},       {EROFS, codeAccessDenied},      {EISDIR, codeAccessDenied},
    {EBUSY, codeFileInUse},          {ETXTBSY, codeFileInUse},       {EEXIST, codeAlreadyExists},
    {ENOSPC, codeDiskFull},          {EFBIG, codeDiskFull},          {EDQUOT, codeDiskFull},
    {ENAMETOOLONG, codeNameTooLong}, {EMFILE, codeTooManyOpenFiles}, {ENFILE, codeTooManyOpenFiles},
    {EINVAL, codeInvalidParameter},  {EIO, codeDeviceIoError},
};

// The last system error that had no code of its own and so became codeDeviceFailure.
int unmappedErrno = 0;

int32_t codeForErrno(int errnoValue) {
    for (const ErrnoCode& entry : errnoCodes)
        if (entry.errnoValue == errnoValue) return entry.code;
    unmappedErrno = errnoValue;
    return codeDeviceFailure;
}

// ENOENT means "path not found" when the folder part of the name is missing itself.
int32_t codeForMissing(const char* name) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr || slash == name) return codeFileNotFound;
    char folder[4096];
    const auto length = size_t(slash - name);
    if (length >= sizeof folder) return codeFileNotFound;
    std::memcpy(folder, name, length);
    folder[length] = '\0';
    struct stat status;
    return stat(folder, &status) == 0 ? codeFileNotFound : codePathNotFound;
}

int32_t codeForFailure(int errnoValue, const char* name) {
    return errnoValue == ENOENT ? codeForMissing(name) : codeForErrno(errnoValue);
}

// The Windows read-only attribute, seen through POSIX permissions: no write bit for anyone.
bool isReadOnlyFile(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0;
}

int32_t openChecked(const char* name, int flags, Handle* handle) {
    int fd;
    do {
        fd = open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return codeForFailure(errno, name);
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        return codeAccessDenied;
    }
    *handle = fd;
    return 0;
}

} // namespace

int32_t openExisting(const char* name, Access access, Handle* handle) {
    if (access == Access::readWrite && isReadOnlyFile(name)) return codeAccessDenied;
    return openChecked(name, access == Access::readWrite ? O_RDWR : O_RDONLY, handle);
}

int32_t createAlways(const char* name, Handle* handle) {
    if (isReadOnlyFile(name)) return codeAccessDenied;
    return openChecked(name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

Handle standardInput() {
    return STDIN_FILENO;
}
Handle standardOutput() {
    return STDOUT_FILENO;
}

int32_t readBytes(Handle handle, void* buffer, uint32_t count, uint32_t* done) {
    ssize_t got;
    do {
        got = read(int(handle), buffer, count);
    } while (got < 0 && errno == EINTR);
    *done = got < 0 ? 0 : uint32_t(got);
    return got < 0 ? codeForErrno(errno) : 0;
}

int32_t writeBytes(Handle handle, const void* buffer, uint32_t count, uint32_t* done) {
    ssize_t put;
    do {
        put = write(int(handle), buffer, count);
    } while (put < 0 && errno == EINTR);
    *done = put < 0 ? 0 : uint32_t(put);
    return put < 0 ? codeForErrno(errno) : 0;
}

int32_t setPosition(Handle handle, int32_t offset) {
    if (offset < 0 || lseek(int(handle), off_t(offset), SEEK_SET) < 0) return codeSeekFailed;
    return 0;
}

int32_t queryPosition(Handle handle, uint64_t* position) {
    off_t at = lseek(int(handle), 0, SEEK_CUR);
    if (at < 0) return codeForErrno(errno);
    *position = uint64_t(at);
    return 0;
}

int32_t querySize(Handle handle, uint64_t* size) {
    struct stat status;
    if (fstat(int(handle), &status) != 0) return codeForErrno(errno);
    *size = uint64_t(status.st_size);
    return 0;
}

int32_t closeHandle(Handle handle) {
    return close(int(handle)) == 0 ? 0 : codeForErrno(errno);
}

int32_t makeDirectory(const char* name) {
    return mkdir(name, 0777) == 0 ? 0 : codeForFailure(errno, name);
}

int32_t changeDirectory(const char* name) {
    return chdir(name) == 0 ? 0 : codeForFailure(errno, name);
}

void currentDirectory(char* buffer, uint32_t size) {
    if (size == 0) return;
    if (getcwd(buffer, size) == nullptr) buffer[0] = '\0';
}

namespace {

int keptCount = 0;
char** keptValues = nullptr;

} // namespace

void keepArguments(int count, char** values) {
    keptCount = count > 0 && values != nullptr ? count : 0;
    keptValues = values;
}

uint32_t argumentCount() {
    return uint32_t(keptCount);
}

Named whatArgumentNames(uint32_t index, char* shown, uint32_t size) {
    const char* name = keptValues[index];
    if (size != 0) {
        std::strncpy(shown, name, size - 1);
        shown[size - 1] = '\0';
    }
    struct stat named {};
    struct stat here {};
    if (name[0] == '\0' || stat(name, &named) != 0) return Named::nothing;
    if (!S_ISDIR(named.st_mode)) return Named::file;
    const bool same =
        stat(".", &here) == 0 && here.st_dev == named.st_dev && here.st_ino == named.st_ino;
    return same ? Named::currentFolder : Named::otherFolder;
}

const char* const programSuffix = "";

// codeDeviceFailure is only ever the stand-in for a system error without a code of its own.
const char* systemReason(int32_t code) {
    return code == codeDeviceFailure && unmappedErrno != 0 ? std::strerror(unmappedErrno) : nullptr;
}

// ---- the fault handler ----

namespace {

volatile sig_atomic_t inFaultHandler = 0;
alignas(16) char alternateStack[64 * 1024];
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

std::uintptr_t instructionAddress(const void* context, const siginfo_t* info) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    (void)info;
#if defined(__x86_64__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return std::uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return std::uintptr_t(info->si_addr);
#endif
}

std::uintptr_t stackPointer(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    return std::uintptr_t(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    return std::uintptr_t(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

// A segment fault within a page or so of the stack pointer is the stack running out.
bool isStackOverflow(const siginfo_t* info, const void* context) {
    const auto address = std::uintptr_t(info->si_addr);
    const std::uintptr_t sp = stackPointer(context);
    const std::uintptr_t distance = address > sp ? address - sp : sp - address;
    return sp != 0 && distance < 64 * 1024;
}

int32_t codeForFault(int signal, const siginfo_t* info, const void* context) {
    switch (signal) {
    case SIGSEGV:
        return isStackOverflow(info, context) ? 202 : 216;
    case SIGBUS:
        return 216;
    case SIGTRAP:
        return 305;
    case SIGILL:
        return -1073741795; // the Windows code of an illegal instruction
    case SIGFPE:
        switch (info->si_code) {
        case FPE_FLTSUB:
            return 201;
        case FPE_FLTOVF:
            return 205;
        case FPE_FLTUND:
            return 206;
        case FPE_FLTINV:
            return 207;
        case FPE_INTOVF:
            return 215;
        case FPE_FLTRES:
            return -1073741681; // the Windows code of an inexact result, as Windows reports it
        default:
            return 200;
        }
    default:
        return 216;
    }
}

// After an int3 the instruction pointer stands on the next instruction; the breakpoint is the
// byte before it.
std::uintptr_t faultingInstruction(int signal, const siginfo_t* info, const void* context) {
    const std::uintptr_t address = instructionAddress(context, info);
#if defined(__x86_64__) || defined(__i386__)
    constexpr uint8_t int3 = 0xCC;
    if (signal == SIGTRAP && info->si_code == SI_KERNEL && address != 0 &&
        *reinterpret_cast<const uint8_t*>(address - 1) == int3)
        return address - 1;
#else
    (void)signal;
#endif
    return address;
}

void onFault(int signal, siginfo_t* info, void* context) {
    inFaultHandler = 1;
    reportProcessorFault(codeForFault(signal, info, context),
                         faultingInstruction(signal, info, context));
}

} // namespace

void installFaultHandler() {
    // A write that starts at a file-size limit then fails with EFBIG, a full disk to the run,
    // instead of killing the process without a report.
    signal(SIGXFSZ, SIG_IGN);
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : faultSignals)
        sigaction(signal, &action, nullptr);
}

void removeFaultHandler() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : faultSignals)
        sigaction(signal, &action, nullptr);
}

namespace {
volatile bool progressLineShown = false;
} // namespace

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

uint64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

// Back to the start of the line, the text, and the rest of the line erased.
void showProgressLine(const char* text, uint32_t length) {
    char line[128];
    uint32_t used = 0;
    line[used++] = '\r';
    for (uint32_t i = 0; i < length && used < sizeof line - 4; ++i)
        line[used++] = text[i];
    static const char eraseRest[] = "\033[K";
    for (const char c : eraseRest)
        if (c != '\0') line[used++] = c;
    ssize_t ignored = write(STDERR_FILENO, line, used);
    (void)ignored;
    progressLineShown = true;
}

void clearProgressLine() {
    if (!progressLineShown) return;
    static const char erase[] = "\r\033[K";
    ssize_t ignored = write(STDERR_FILENO, erase, sizeof erase - 1);
    (void)ignored;
    progressLineShown = false;
}

void showClosingLine(const char* text, uint32_t length) {
    char line[128];
    uint32_t used = 0;
    for (uint32_t i = 0; i < length && used < sizeof line - 1; ++i)
        line[used++] = text[i];
    line[used++] = '\n';
    ssize_t ignored = write(STDERR_FILENO, line, used);
    (void)ignored;
}

// Standard error goes to a terminal or a log, read as UTF-8.
bool reportReadsUtf8() {
    return true;
}

void showRunErrorReport(const char* message, uint32_t length) {
    static const char caption[] = "Error!";
    clearProgressLine();
    ssize_t ignored = write(STDERR_FILENO, caption, sizeof caption - 1);
    ignored = write(STDERR_FILENO, message, length);
    (void)ignored;
}

#ifndef VELTRANA_EXTERNAL_END_PROCESS
// The fuzz build defines its own, which returns to the fuzz target so that the next input runs.
void endProcess(int exitCode) {
    if (inFaultHandler) _exit(exitCode);
    std::exit(exitCode);
}
#endif

} // namespace platform

// The image runs from the ELF header to the end of its zeroed data, both named by the linker.
extern "C" const char __ehdr_start;
extern "C" const char _end;

uint32_t platform::imageOffset(std::uintptr_t address) {
    const auto start = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
    const auto end = reinterpret_cast<std::uintptr_t>(&_end);
    return address >= start && address < end ? uint32_t(address - start) : 0;
}

static void* runThreadJob(void* job) {
    auto* work = static_cast<platform::ThreadJob*>(job);
    work->run(work->argument);
    return nullptr;
}

bool platform::startThread(ThreadJob* job, ThreadHandle* thread) {
    pthread_t made;
    if (pthread_create(&made, nullptr, runThreadJob, job) != 0) return false;
    static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle));
    *thread = ThreadHandle(made);
    return true;
}

void platform::joinThread(ThreadHandle thread) {
    pthread_join(pthread_t(thread), nullptr);
}

uint32_t platform::processorCount() {
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return uint32_t(count);
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? uint32_t(online) : 1;
}

namespace {
sem_t semaphores[8];
int semaphoresMade = 0;
} // namespace

platform::Semaphore platform::makeSemaphore(uint32_t initialCount) {
    if (semaphoresMade == 8 || sem_init(&semaphores[semaphoresMade], 0, initialCount) != 0)
        return noSemaphore;
    return semaphoresMade++;
}

void platform::waitSemaphore(Semaphore semaphore) {
    while (sem_wait(&semaphores[semaphore]) != 0 && errno == EINTR) {
    }
}

void platform::postSemaphore(Semaphore semaphore) {
    sem_post(&semaphores[semaphore]);
}
