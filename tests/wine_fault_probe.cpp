// A Windows program that starts a run the way the converter does and then faults on purpose, so
// the fault handler can be checked under wine. The kind of fault is read from "fault.txt" in the
// current directory; before faulting, the probe writes the location the report should give (the
// image offset of the faulting instruction, or 0 outside the image) to "expected.txt" as eight
// hexadecimal digits. Kind "guarantee" faults not: it writes the stack room that the start of
// the run keeps for the handler, in bytes, and ends. Built by the wine test stage with the cross
// compiler against the converter's core library.
#include "fileio/run_end.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// Each routine is one faulting instruction at a known address.
extern "C" void faultingStore();
extern "C" void faultingDivide();
extern "C" void faultingBreakpoint();
// Floating-point exceptions, with the one in question unmasked in the x87 control word; each
// strikes at the fwait after the instruction that caused it, and is located at that instruction.
extern "C" void faultingDenormal();
extern "C" void faultingInexact();
extern "C" void faultingStackCheck();
asm(".section .rdata\n"
    "_smallestDenormal:\n"
    "    .quad 1\n"
    "_unmaskDenormal:\n"
    "    .word 0x027D\n"
    "_unmaskInexact:\n"
    "    .word 0x025F\n"
    "_unmaskInvalid:\n"
    "    .word 0x027E\n"
    ".text\n"
    ".globl _faultingDenormal\n"
    "_faultingDenormal:\n"
    "    fninit\n"
    "    fldcw _unmaskDenormal\n"
    "_faultingDenormalAt:\n"
    "    fldl _smallestDenormal\n"
    "    fwait\n"
    "    ret\n"
    ".globl _faultingInexact\n"
    "_faultingInexact:\n"
    "    fninit\n"
    "    fldcw _unmaskInexact\n"
    "    fldpi\n"
    "    fldpi\n"
    "_faultingInexactAt:\n"
    "    fmulp\n"
    "    fwait\n"
    "    ret\n"
    ".globl _faultingStackCheck\n"
    "_faultingStackCheck:\n"
    "    fninit\n"
    "    fldcw _unmaskInvalid\n"
    "    fld1\n    fld1\n    fld1\n    fld1\n    fld1\n    fld1\n    fld1\n    fld1\n"
    "_faultingStackCheckAt:\n"
    "    fld1\n" // a ninth value: the register stack overflows
    "    fwait\n"
    "    ret\n");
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
extern "C" char faultingDenormalAt[];
extern "C" char faultingInexactAt[];
extern "C" char faultingStackCheckAt[];

static void writeNumber(const char* format, unsigned value) {
    if (FILE* out = std::fopen("expected.txt", "wb")) {
        std::fprintf(out, format, value);
        std::fclose(out);
    }
}

static void writeExpected(const void* instruction) {
    const auto offset = reinterpret_cast<std::uintptr_t>(instruction) -
                        reinterpret_cast<std::uintptr_t>(&__ImageBase);
    writeNumber("%08X", unsigned(offset));
}

// The stack room kept for the handler, asked for with a request of none, which changes nothing.
static unsigned stackGuarantee() {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadStackGuarantee") : nullptr;
    if (found == nullptr) return 0;
    BOOL(WINAPI * guarantee)(PULONG) = nullptr;
    std::memcpy(&guarantee, &found, sizeof guarantee);
    ULONG room = 0;
    return guarantee(&room) ? unsigned(room) : 0;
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
    } else if (std::strcmp(kind, "denormal") == 0) {
        writeExpected(faultingDenormalAt);
        faultingDenormal();
    } else if (std::strcmp(kind, "inexact") == 0) {
        writeExpected(faultingInexactAt);
        faultingInexact();
    } else if (std::strcmp(kind, "stackcheck") == 0) {
        writeExpected(faultingStackCheckAt);
        faultingStackCheck();
    } else if (std::strcmp(kind, "raised") == 0) {
        writeNumber("%08X", 0); // raised inside a system library
        RaiseException(0xE0000001u, 0, 0, nullptr);
    } else if (std::strcmp(kind, "guarantee") == 0) {
        writeNumber("%u", stackGuarantee());
    } else if (std::strcmp(kind, "removed") == 0) {
        // After the cleanup the handler is gone: the fault is the system's, not a report.
        cleanUpRun();
        faultingStore();
    }
    haltRun(0);
}
