// Every way a run ends: normally or silently with `haltRun`, or with the run-error report and
// exit code 4. The report is the text
//     CR LF "RunError #" code " at " eight hex digits CR LF
// followed by one line in plain words saying what failed. The location is an offset into the
// program's image: for a failed file operation always the same point inside the I/O check, for
// a processor fault the faulting instruction.
#pragma once

#include <cstdint>

// Installs the fault handler; the first thing a run does.
void startRun();
// Removes the fault handler; runs before every end of the run.
void cleanUpRun();

// Set while work the run has handed over is still under way (finished pages not yet written):
// a run error raised on the run's thread first sets its report aside and calls
// `finishHandedOver`, then `endThreads`, and only then reports, so that what was finished
// before the error is not lost. A second run error raised meanwhile (a page write failing) ends
// the threads and shows the first error's report, not its own. Every end of the run but a
// processor fault calls `endThreads`; the fault handler cannot safely wait for threads, nor
// write files. Null for either clears it.
void setRunEndWork(void (*finishHandedOver)(), void (*endThreads)());

[[noreturn]] void haltRun(int exitCode);
[[noreturn]] void runError(int32_t code, uint32_t location, const char* detail);
// A run error raised by the converter itself (refused input), located at its caller.
[[noreturn]] void failRun(int32_t code, const char* detail);

// The fault handler's way out: report a processor fault and end with exit code 4.
// Signal-safe; platform code calls it with the fault's code and the faulting address.
[[noreturn]] void reportProcessorFault(int32_t code, std::uintptr_t address);
const char* describeFaultCode(int32_t code);
