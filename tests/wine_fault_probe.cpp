// A Windows program that starts a run the way the converter does and then faults on purpose, so
// the fault handler can be checked under wine. The kind of fault is read from "fault.txt" in the
// current directory; before faulting, the probe writes the image offset of the faulting
// instruction to "expected.txt" as eight hexadecimal digits. Built by the wine test stage with
// the cross compiler against the converter's core library.
#include "fileio/run_end.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// Each routine is one faulting instruction at a known address.
extern "C" void faultingStore();
extern "C" void faultingDivide();
extern "C" void faultingBreakpoint();
asm(".text\n"
    ".globl _faultingStore\n"
    "_faultingStore:\n"
    "    movl $0, 0\n"
    "    ret\n"
    ".globl _faultingDivide\n"
    "_faultingDivide:\n"
    "    xorl %ecx, %ecx\n"
    "    movl $1, %eax\n"
    "    cltd\n"
    "_faultingDivideAt:\n"
    "    idivl %ecx\n"
    "    ret\n"
    ".globl _faultingBreakpoint\n"
    "_faultingBreakpoint:\n"
    "    int3\n"
    "    ret\n");
extern "C" char faultingDivideAt[];

static void writeExpected(const void* instruction) {
    const auto offset = reinterpret_cast<std::uintptr_t>(instruction) -
                        reinterpret_cast<std::uintptr_t>(&__ImageBase);
    if (FILE* out = std::fopen("expected.txt", "wb")) {
        std::fprintf(out, "%08X", unsigned(offset));
        std::fclose(out);
    }
}

// Never reached, but the compiler cannot know that the recursion has no end.
volatile int deepest = -1;

static int recurse(int depth) {
    volatile char room[4096];
    room[0] = char(depth);
    if (depth == deepest) return 0;
    return recurse(depth + 1) + room[0];
}

int main() {
    char kind[32] = {};
    if (FILE* in = std::fopen("fault.txt", "rb")) {
        const size_t got = std::fread(kind, 1, sizeof kind - 1, in);
        kind[got] = '\0';
        std::fclose(in);
    }
    startRun();
    if (std::strcmp(kind, "access") == 0) {
        writeExpected(reinterpret_cast<const void*>(&faultingStore));
        faultingStore();
    } else if (std::strcmp(kind, "divide") == 0) {
        writeExpected(faultingDivideAt);
        faultingDivide();
    } else if (std::strcmp(kind, "breakpoint") == 0) {
        writeExpected(reinterpret_cast<const void*>(&faultingBreakpoint));
        faultingBreakpoint();
    } else if (std::strcmp(kind, "stack") == 0) {
        return recurse(0);
    } else if (std::strcmp(kind, "raised") == 0) {
        RaiseException(0xE0000001u, 0, 0, nullptr);
    } else if (std::strcmp(kind, "removed") == 0) {
        // After the cleanup the handler is gone: the fault is the system's, not a report.
        cleanUpRun();
        faultingStore();
    }
    haltRun(0);
}
