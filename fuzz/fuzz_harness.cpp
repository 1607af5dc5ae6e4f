#include "fuzz/fuzz_harness.h"

#include "fileio/platform.h"
#include "fuzz/fuzz_entries.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::jmp_buf returnPoint;
volatile bool runInProgress = false;
volatile int endExitCode = -1;

// The fault handler's signals; a run's cleanup sets them back to the default, which would take
// them away from the sanitizers.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
struct sigaction savedActions[sizeof faultSignals / sizeof faultSignals[0]];

std::string scratch;
int startFolder = -1; // the fuzzer reads its corpus by names relative to it

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void removeScratch() {
    if (!scratch.empty()) nftw(scratch.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void prepareProcess() {
    if (!scratch.empty()) return;
    const char* parent = std::getenv("VELTRANA_FUZZ_DIR");
    struct stat status;
    if (parent == nullptr || parent[0] == '\0')
        parent = stat("/dev/shm", &status) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(parent) + "/veltrana-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fuzzing::fail("cannot make the scratch folder");
    scratch = pattern;
    std::atexit(removeScratch);
    startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startFolder < 0) fuzzing::fail("cannot hold on to the start folder");
    for (size_t i = 0; i < sizeof faultSignals / sizeof faultSignals[0]; ++i)
        sigaction(faultSignals[i], nullptr, &savedActions[i]);
}

// Empties the scratch folder, leaving the folder itself.
void clearScratch() {
    DIR* dir = opendir(scratch.c_str());
    if (dir == nullptr) fuzzing::fail("cannot list the scratch folder");
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        nftw((scratch + "/" + name).c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    closedir(dir);
}

// The descriptors open now, as a bit set over the first 1024.
struct OpenFiles {
    uint64_t bits[16];
};

OpenFiles openFiles() {
    OpenFiles files = {};
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return files;
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == own || fd >= 1024) continue;
        files.bits[fd / 64] |= uint64_t(1) << (fd % 64);
    }
    closedir(dir);
    return files;
}

// A run that ends early leaves its files open, as a real process leaves them to the system.
void closeFilesOpenedSince(const OpenFiles& before) {
    const OpenFiles now = openFiles();
    for (int fd = 0; fd < 1024; ++fd) {
        const uint64_t bit = uint64_t(1) << (fd % 64);
        if ((now.bits[fd / 64] & bit) != 0 && (before.bits[fd / 64] & bit) == 0) close(fd);
    }
}

void restoreProcess() {
    for (size_t i = 0; i < sizeof faultSignals / sizeof faultSignals[0]; ++i)
        sigaction(faultSignals[i], &savedActions[i], nullptr);
    if (chdir(scratch.c_str()) != 0) fuzzing::fail("cannot return to the scratch folder");
    clearScratch();
    if (fchdir(startFolder) != 0) fuzzing::fail("cannot return to the start folder");
}

void compareWithExpectedEnd(bool ended, int exitCode) {
    using fuzzing::Outcome;
    if (fuzzing::expectedOutcome == Outcome::returns && ended) {
        std::fprintf(stderr, "the run ended with exit code %d\n", exitCode);
        fuzzing::fail("the run ended although the input should have been taken");
    }
    if (fuzzing::expectedOutcome == Outcome::runError && (!ended || exitCode != 4))
        fuzzing::fail("the run went on although the input should have ended it with a report");
}

} // namespace

// Every line the flow hands to the page pipeline (placeLine, page/finished_pages.h) comes here
// first: the targets link with --wrap for it, so the flow's entry can see the lines it places.
extern "C" int32_t __real__Z9placeLineRK11ShortStringii(const ShortString& line, int32_t penX,
                                                        int32_t penY);
extern "C" int32_t __wrap__Z9placeLineRK11ShortStringii(const ShortString& line, int32_t penX,
                                                        int32_t penY) {
    fuzzing::recordDrawnLine(line, penX, penY);
    return __real__Z9placeLineRK11ShortStringii(line, penX, penY);
}
static const bool linesVisible = (fuzzing::drawnLinesVisible = true);

// The fuzz build's end of a run: back to runFuzzInput.
[[noreturn]] void platform::endProcess(int exitCode) {
    if (!runInProgress) _exit(exitCode);
    endExitCode = exitCode;
    std::longjmp(returnPoint, 1);
}

int runFuzzInput(FuzzEntry entry, const uint8_t* data, size_t size) {
    prepareProcess();
    if (chdir(scratch.c_str()) != 0) fuzzing::fail("cannot enter the scratch folder");
    fuzzing::resetRecords();
    static OpenFiles before;
    before = openFiles();
    endExitCode = -1;
    volatile bool ended = true;
    if (setjmp(returnPoint) == 0) {
        runInProgress = true;
        entry(data, size);
        ended = false;
    }
    runInProgress = false;
    closeFilesOpenedSince(before);
    restoreProcess();
    compareWithExpectedEnd(ended, endExitCode);
    return 0;
}
