// The one boundary between the file-access layer and the operating system. Everything above it
// is portable; platform_posix.cpp and platform_win32.cpp each implement it for one system.
// Every function that can fail returns 0 or a Windows error code (see io_codes.h); none of them
// keeps state that the layer above relies on.
#pragma once

#include <cstdint>

namespace platform {

using Handle = std::intptr_t; // a file descriptor, or a Win32 HANDLE
constexpr Handle noHandle = -1;

enum class Access { readOnly, readWrite };

// Opens an existing file (never creates one), shared for reading and writing. A folder, or a
// read-only file asked for with readWrite, fails with codeAccessDenied.
int32_t openExisting(const char* name, Access access, Handle* handle);
// Creates a file, or cuts an existing one to length 0, with read and write access.
int32_t createAlways(const char* name, Handle* handle);
// The process's standard streams, for an empty file name. When the process has none, the
// handle is returned all the same and the first transfer or position query fails.
Handle standardInput();
Handle standardOutput();

// One read or write of the system. A short transfer is not an error here; `done` tells.
int32_t readBytes(Handle handle, void* buffer, uint32_t count, uint32_t* done);
int32_t writeBytes(Handle handle, const void* buffer, uint32_t count, uint32_t* done);
// Absolute byte position from the start; any refusal (a negative offset included) gives
// codeSeekFailed.
int32_t setPosition(Handle handle, int32_t offset);
// In 64 bits, so that a text of 4 GiB or more is read to its end.
int32_t queryPosition(Handle handle, uint64_t* position);
int32_t querySize(Handle handle, uint64_t* size);
int32_t closeHandle(Handle handle);

int32_t makeDirectory(const char* name);
int32_t changeDirectory(const char* name);
// The current directory, in full and zero-terminated, cut to fit `size`; empty when the system
// cannot tell it.
void currentDirectory(char* buffer, uint32_t size);

// The arguments of the command line after the program's name, for the run's check of what
// they name. main hands them over; the Win32 side reads the process's own command line
// instead, in UTF-16, so that a name in any script is found. None until then.
void keepArguments(int count, char** values);
uint32_t argumentCount();
// What an argument names, looked up without opening it.
enum class Named : uint8_t { nothing, file, currentFolder, otherFolder };
// What argument `index` (from 0) names, with the argument as the report shows it (in the
// system's code page on Windows, "?" for a letter it lacks), zero-terminated, cut to fit `size`.
Named whatArgumentNames(uint32_t index, char* shown, uint32_t size);
// How the system names a program's file: "veltrana-book" + programSuffix.
extern const char* const programSuffix;

// The system's own words for the failure a call just gave `code` for, when that code stands in
// for a system error that has no code of its own; null when the code says it all.
const char* systemReason(int32_t code);

// The handler that turns a processor fault into a run-error report (see run_end.h), with what
// it needs set up beforehand: room to run in when the stack overflows, and no end of the
// process by signal where a report is due.
void installFaultHandler();
void removeFaultHandler();

// Shows the run-error report: a task-modal message box on Windows, standard error elsewhere.
// Safe to call from the fault handler.
void showRunErrorReport(const char* message, uint32_t length);
// Whether the report is read as UTF-8, rather than in the system's single-byte code page.
bool reportReadsUtf8();
[[noreturn]] void endProcess(int exitCode);

// The progress line on standard error: drawn only where standard error is a terminal (never on
// Windows, whose program has no console). showProgressLine replaces the line in place;
// clearProgressLine erases it, if one is shown, and showRunErrorReport does so first.
bool standardErrorIsTerminal();
uint64_t monotonicMilliseconds();
void showProgressLine(const char* text, uint32_t length);
void clearProgressLine();
// A line of its own after the progress line has gone, ended with a line feed.
void showClosingLine(const char* text, uint32_t length);

// The offset of a code address from the start of the program's image, for the report; 0 for an
// address outside the image (in a system library, say).
uint32_t imageOffset(std::uintptr_t address);

// Threads for work that touches no file and no shared record (drawing and encoding the pages
// the run hands over). `job` must stay in place until joinThread has returned.
struct ThreadJob {
    void (*run)(void* argument);
    void* argument;
};
using ThreadHandle = std::intptr_t;
// False when no thread can be made; the caller then does the work itself.
bool startThread(ThreadJob* job, ThreadHandle* thread);
// Waits for the thread to end and releases it.
void joinThread(ThreadHandle thread);

// The processors the process may run on (its affinity), at least 1.
uint32_t processorCount();

// Counting semaphores between the run's thread and the others, at most eight for the run, made
// once and never released.
using Semaphore = int;
constexpr Semaphore noSemaphore = -1;
Semaphore makeSemaphore(uint32_t initialCount); // noSemaphore when none can be made
void waitSemaphore(Semaphore semaphore);        // takes one, waiting while there is none
void postSemaphore(Semaphore semaphore);        // gives one back

} // namespace platform
