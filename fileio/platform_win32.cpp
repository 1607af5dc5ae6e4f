// The platform boundary on Windows. Every failed call's code is the system's own, taken with
// GetLastError, so no mapping is needed; Windows itself refuses a folder opened as a file with
// "access denied".
#include "fileio/io_codes.h"
#include "fileio/platform.h"
#include "fileio/run_end.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <float.h>

namespace platform {
namespace {

constexpr DWORD shareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE asWin32(Handle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// A failed call whose last error were 0 would otherwise pass for a success.
int32_t lastErrorCode() {
    const DWORD error = GetLastError();
    return error != 0 ? int32_t(error) : int32_t(codeDeviceFailure);
}

int32_t openFile(const char* name, DWORD access, DWORD disposition, Handle* handle) {
    HANDLE opened =
        CreateFileA(name, access, shareBoth, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return lastErrorCode();
    *handle = reinterpret_cast<Handle>(opened);
    return 0;
}

} // namespace

int32_t openExisting(const char* name, Access access, Handle* handle) {
    const DWORD rights = access == Access::readWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return openFile(name, rights, OPEN_EXISTING, handle);
}

int32_t createAlways(const char* name, Handle* handle) {
    return openFile(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, handle);
}

Handle standardInput() {
    return reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE));
}
Handle standardOutput() {
    return reinterpret_cast<Handle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

int32_t readBytes(Handle handle, void* buffer, uint32_t count, uint32_t* done) {
    DWORD got = 0;
    const BOOL ok = ReadFile(asWin32(handle), buffer, count, &got, nullptr);
    *done = ok ? got : 0;
    return ok ? 0 : lastErrorCode();
}

int32_t writeBytes(Handle handle, const void* buffer, uint32_t count, uint32_t* done) {
    DWORD put = 0;
    const BOOL ok = WriteFile(asWin32(handle), buffer, count, &put, nullptr);
    *done = ok ? put : 0;
    return ok ? 0 : lastErrorCode();
}

int32_t setPosition(Handle handle, int32_t offset) {
    // A negative offset from the start is refused by the system itself.
    const DWORD at = SetFilePointer(asWin32(handle), LONG(offset), nullptr, FILE_BEGIN);
    return at == INVALID_SET_FILE_POINTER ? int32_t(codeSeekFailed) : 0;
}

// With a high part, the all-ones low part is a valid answer: only the last error tells.
int32_t queryPosition(Handle handle, uint64_t* position) {
    LONG high = 0;
    const DWORD low = SetFilePointer(asWin32(handle), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return lastErrorCode();
    *position = uint64_t(DWORD(high)) << 32 | low;
    return 0;
}

int32_t querySize(Handle handle, uint64_t* size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(asWin32(handle), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return lastErrorCode();
    *size = uint64_t(high) << 32 | low;
    return 0;
}

int32_t closeHandle(Handle handle) {
    return CloseHandle(asWin32(handle)) ? 0 : lastErrorCode();
}

int32_t makeDirectory(const char* name) {
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;
    return CreateDirectoryA(name, &security) ? 0 : lastErrorCode();
}

int32_t changeDirectory(const char* name) {
    return SetCurrentDirectoryA(name) ? 0 : lastErrorCode();
}

void currentDirectory(char* buffer, uint32_t size) {
    if (size == 0) return;
    const DWORD length = GetCurrentDirectoryA(DWORD(size), buffer);
    if (length == 0 || length >= size) buffer[0] = '\0'; // none, or more than fits
}

namespace {

wchar_t** keptArguments = nullptr; // the whole command line, kept for the run
int keptCount = 0;                 // without the program's name

// The identity of a file or folder: its volume and its index there.
bool identify(const wchar_t* name, BY_HANDLE_FILE_INFORMATION* information) {
    const HANDLE opened = CreateFileW(name, 0, shareBoth | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(opened, information);
    CloseHandle(opened);
    return known != 0;
}

bool isCurrentFolder(const wchar_t* name) {
    BY_HANDLE_FILE_INFORMATION named = {};
    BY_HANDLE_FILE_INFORMATION here = {};
    if (!identify(name, &named) || !identify(L".", &here)) return false;
    return named.dwVolumeSerialNumber == here.dwVolumeSerialNumber &&
           named.nFileIndexHigh == here.nFileIndexHigh && named.nFileIndexLow == here.nFileIndexLow;
}

} // namespace

void keepArguments(int, char**) {
    int count = 0;
    keptArguments = CommandLineToArgvW(GetCommandLineW(), &count);
    keptCount = keptArguments != nullptr && count > 1 ? count - 1 : 0;
}

uint32_t argumentCount() {
    return uint32_t(keptCount);
}

Named whatArgumentNames(uint32_t index, char* shown, uint32_t size) {
    const wchar_t* name = keptArguments[index + 1];
    if (size != 0) {
        // Cut in UTF-16 first, so that the conversion fits even where the code page takes two
        // bytes for a letter.
        static wchar_t cut[512];
        uint32_t length = 0;
        while (name[length] != 0 && 2 * (length + 1) < size && length + 1 < 512) {
            cut[length] = name[length];
            ++length;
        }
        cut[length] = 0;
        const int written = WideCharToMultiByte(CP_ACP, 0, cut, -1, shown, int(size), "?", nullptr);
        if (written == 0) shown[0] = '\0';
    }
    const DWORD attributes = GetFileAttributesW(name);
    if (name[0] == 0 || attributes == INVALID_FILE_ATTRIBUTES) return Named::nothing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Named::file;
    return isCurrentFolder(name) ? Named::currentFolder : Named::otherFolder;
}

const char* const programSuffix = ".exe";

// Every code here is the system's own.
const char* systemReason(int32_t) {
    return nullptr;
}

// ---- the fault handler ----

namespace {

int32_t codeForException(DWORD exception) {
    switch (exception) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return 200;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return 201;
    case EXCEPTION_STACK_OVERFLOW:
        return 202;
    case EXCEPTION_FLT_OVERFLOW:
        return 205;
    case EXCEPTION_FLT_UNDERFLOW:
        return 206;
    case EXCEPTION_FLT_INVALID_OPERATION:
        return 207;
    case EXCEPTION_INT_OVERFLOW:
        return 215;
    case EXCEPTION_ACCESS_VIOLATION:
        return 216;
    case EXCEPTION_BREAKPOINT:
        return 305;
    default:
        return int32_t(exception); // NTSTATUS values read as signed, as the report prints them
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
    // The filter runs with the floating-point unit as the fault left it: an unmasked exception
    // still pending would strike again in the first floating-point instruction of the report.
    _fpreset();
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    reportProcessorFault(codeForException(record->ExceptionCode),
                         reinterpret_cast<std::uintptr_t>(record->ExceptionAddress));
}

// Stack kept back for the handler: when the stack overflows, the filter runs on what is left of
// it. The report's own buffers are static; the message box takes the most.
constexpr ULONG handlerStackRoom = 64 * 1024;

// Not every Windows the program runs on has SetThreadStackGuarantee, so it is looked up rather
// than imported; without it the system keeps its own, smaller reserve.
void reserveStackForHandler() {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadStackGuarantee") : nullptr;
    if (found == nullptr) return;
    BOOL(WINAPI * guarantee)(PULONG) = nullptr;
    static_assert(sizeof guarantee == sizeof found);
    std::memcpy(&guarantee, &found, sizeof guarantee);
    ULONG room = handlerStackRoom;
    guarantee(&room);
}

} // namespace

void installFaultHandler() {
    reserveStackForHandler();
    SetUnhandledExceptionFilter(onUnhandledException);
}

void removeFaultHandler() {
    SetUnhandledExceptionFilter(nullptr);
}

// The message box reads its text in the system's single-byte code page.
bool reportReadsUtf8() {
    return false;
}

void showRunErrorReport(const char* message, uint32_t length) {
    // The box wants a terminated string; the copy is static so a fault near the stack's end
    // does not need more of it.
    static char text[1024];
    const uint32_t kept = length < sizeof text ? length : uint32_t(sizeof text - 1);
    for (uint32_t i = 0; i < kept; ++i)
        text[i] = message[i];
    text[kept] = '\0';
    MessageBoxExA(nullptr, text, "Error!", 8208, 0);
}

void endProcess(int exitCode) {
    ExitProcess(UINT(exitCode));
}

// A GUI-subsystem program has no console, so it never shows a progress line.
bool standardErrorIsTerminal() {
    return false;
}

uint64_t monotonicMilliseconds() {
    return GetTickCount(); // never called: nothing is drawn here
}

void showProgressLine(const char*, uint32_t) {}

void clearProgressLine() {}

void showClosingLine(const char*, uint32_t) {}

} // namespace platform

// The linker's name for the start of the program's image (its DOS header); the image's size in
// memory is in its optional header.
extern "C" IMAGE_DOS_HEADER __ImageBase;

uint32_t platform::imageOffset(std::uintptr_t address) {
    const auto start = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(start + __ImageBase.e_lfanew);
    const std::uintptr_t end = start + headers->OptionalHeader.SizeOfImage;
    return address >= start && address < end ? uint32_t(address - start) : 0;
}

static DWORD WINAPI runThreadJob(LPVOID job) {
    auto* work = static_cast<platform::ThreadJob*>(job);
    work->run(work->argument);
    return 0;
}

bool platform::startThread(ThreadJob* job, ThreadHandle* thread) {
    HANDLE made = CreateThread(nullptr, 0, runThreadJob, job, 0, nullptr);
    if (made == nullptr) return false;
    *thread = reinterpret_cast<ThreadHandle>(made);
    return true;
}

void platform::joinThread(ThreadHandle thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

uint32_t platform::processorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        uint32_t count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? uint32_t(info.dwNumberOfProcessors) : 1;
}

namespace {
HANDLE semaphores[8];
int semaphoresMade = 0;
} // namespace

platform::Semaphore platform::makeSemaphore(uint32_t initialCount) {
    if (semaphoresMade == 8) return noSemaphore;
    HANDLE made = CreateSemaphoreA(nullptr, LONG(initialCount), 0x7FFFFFFF, nullptr);
    if (made == nullptr) return noSemaphore;
    semaphores[semaphoresMade] = made;
    return semaphoresMade++;
}

void platform::waitSemaphore(Semaphore semaphore) {
    WaitForSingleObject(semaphores[semaphore], INFINITE);
}

void platform::postSemaphore(Semaphore semaphore) {
    ReleaseSemaphore(semaphores[semaphore], 1, nullptr);
}
