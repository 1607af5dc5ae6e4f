/*
 * Brings a run to its end through platform::endProcess. haltRun and runError detach and call the
 * thread-ending hook, then remove the fault handler; runError may first finish handed-over work,
 * keeping its error in setAside meanwhile. failRun adds its caller's location and goes on to
 * runError, while reportProcessorFault leaves the hooks alone and goes straight to the report.
 */
#include "fileio/run_end.h"

#include "fileio/platform.h"
#include "fileio/report_text.h"

#include <cstring>

void startRun() {
    platform::installFaultHandler();
}

void cleanUpRun() {
    platform::removeFaultHandler();
}

namespace {

void (*finishHandedOverWork)() = nullptr;
void (*endHandedOverThreads)() = nullptr;

// The first run error while handed-over work is finished, reported once that is done.
struct SetAside {
    bool active;
    int32_t code;
    uint32_t location;
    char detail[512];
};
SetAside setAside;

void endThreads() {
    // Both hooks are cleared before the call, so an error or halt raised inside end() finds them
    // null and does not call it again.
    void (*end)() = endHandedOverThreads;
    finishHandedOverWork = nullptr;
    endHandedOverThreads = nullptr;
    if (end != nullptr) end();
}

} // namespace

void setRunEndWork(void (*finishHandedOver)(), void (*endThreadsOfRun)()) {
    finishHandedOverWork = finishHandedOver;
    endHandedOverThreads = endThreadsOfRun;
}

void haltRun(int exitCode) {
    endThreads();
    cleanUpRun();
    platform::endProcess(exitCode);
}

// The report's texts are static, not on the stack: the fault handler may run with the stack all
// but used up.
static ReportText reportMessage;
// Kept apart from reportMessage, which showReportAndEnd empties before it reads the detail from
// here.
static ReportText faultDetail;

[[noreturn]] static void showReportAndEnd(int32_t code, uint32_t location, const char* detail) {
    ReportText& report = reportMessage;
    report.length = 0;
    // Code 5 at offset 0x1234 reads "RunError #5 at 00001234".
    report.text("\r\nRunError #").decimal(code).text(" at ").hex8(location).text("\r\n");
    if (detail != nullptr && detail[0] != '\0') report.text(detail).text("\r\n");
    platform::showRunErrorReport(report.terminated(), report.length);
    platform::endProcess(4);
}

void runError(int32_t code, uint32_t location, const char* detail) {
    // The finish() call below never gets control back in this case, so this branch must do the
    // closing steps that would have followed it.
    if (setAside.active) { // raised while the first one's handed-over work was finished
        endThreads();
        cleanUpRun();
        showReportAndEnd(setAside.code, setAside.location, setAside.detail);
    }
    if (finishHandedOverWork != nullptr) {
        setAside.active = true;
        setAside.code = code;
        setAside.location = location;
        setAside.detail[0] = '\0';
        if (detail != nullptr) {
            // Copied so that the text does not depend on the caller's buffer while finish() runs.
            // At most 511 characters are kept; strncpy writes no NUL when it cuts, hence the next
            // line.
            std::strncpy(setAside.detail, detail, sizeof setAside.detail - 1);
            setAside.detail[sizeof setAside.detail - 1] = '\0';
        }
        void (*finish)() = finishHandedOverWork;
        finishHandedOverWork = nullptr;
        finish();
        endThreads();
        cleanUpRun();
        showReportAndEnd(setAside.code, setAside.location, setAside.detail);
    }
    endThreads();
    cleanUpRun();
    showReportAndEnd(code, location, detail);
}

// Must not be inlined, or the return address would belong to a function further out and the report
// would give the wrong place.
__attribute__((noinline)) void failRun(int32_t code, const char* detail) {
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    runError(code, platform::imageOffset(caller), detail);
}

const char* describeFaultCode(int32_t code) {
    switch (code) {
    case 200:
        return "division by zero";
    case 201:
        return "array bound exceeded";
    case 202:
        return "stack overflow";
    case 205:
        return "floating-point overflow";
    case 206:
        return "floating-point underflow";
    case 207:
        return "invalid floating-point operation";
    case 215:
        return "integer overflow";
    case 216:
        return "access violation";
    case 305:
        return "breakpoint";
    default:
        return "unhandled exception";
    }
}

void reportProcessorFault(int32_t code, std::uintptr_t address) {
    // Removed first, so that a second fault while the report is being made does not come back
    // here.
    cleanUpRun();
    ReportText& detail = faultDetail;
    detail.length = 0;
    detail.text("processor fault: ").text(describeFaultCode(code));
    showReportAndEnd(code, platform::imageOffset(address), detail.terminated());
}
