// Failing disks and missing files, end to end against the real converter: a disk that fills up
// (a small tmpfs, or a file-size limit) while pages or the settings are written, a start folder
// that cannot be written (a read-only mount, which root cannot pass either), inputs missing or
// replaced by folders, a read-only settings file; and processor faults that the handler reports.
// After every failure the run must have ended with the report and exit code 4, kept every page
// before the failing one whole, left the failing file as far as it got, and touched nothing else.
#include "test_support.h"

#include "output/bmp_page.h"

#include "fileio/platform.h"
#include "fileio/run_end.h"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t pageFileBytes = bmpPageFileBytes;

// Every name below the folder, with the bytes of each file ("/" marks a folder).
using Tree = std::map<std::string, std::string>;

void collectTree(const std::string& root, const std::string& prefix, Tree& tree) {
    for (const std::string& name : listDirectory(root + prefix)) {
        const std::string relative = prefix + name;
        struct stat status;
        if (lstat((root + relative).c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            tree[relative + "/"] = "";
            collectTree(root, relative + "/", tree);
        } else {
            tree[relative] = readWholeFile(root + relative);
        }
    }
}

Tree treeOf(const std::string& folder) {
    Tree tree;
    collectTree(folder + "/", "", tree);
    return tree;
}

std::vector<std::string> namesOf(const Tree& tree) {
    std::vector<std::string> names;
    for (const auto& entry : tree)
        names.push_back(entry.first);
    return names;
}

// Three pages: 3000 one-line paragraphs at 152 lines a column, 8 columns a page.
std::string threePageText() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of the text\r\n";
    return text;
}

// The default settings, or with `format` as the page format on line 36.
std::string settingsFile(const char* format = nullptr) {
    std::vector<std::string> lines = defaultSettingsLines();
    if (format != nullptr) lines.insert(lines.end(), {"page format:", format});
    return joinLines(lines);
}

void writeInputs(const std::string& folder, const std::string& text, bool withSettings = true,
                 const char* format = nullptr) {
    writeWholeFile(folder + "/TimesNewRoman13.mzf", uniformStripFont(7, 16).file());
    writeWholeFile(folder + "/text.txt", text);
    if (withSettings) writeWholeFile(folder + "/veltrana.ini", settingsFile(format));
}

// Bytes a file takes on tmpfs: whole pages of memory.
size_t onDisk(size_t bytes) {
    return (bytes + 4095) / 4096 * 4096;
}

// The converter under a file-size limit, with SIGXFSZ at its default, which ends a process that
// writes at the limit: the converter itself must ignore it, so that such a write fails with
// EFBIG, as on a full disk.
void limitFileSize(uint64_t limit) {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit fileSize = {rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(127);
}

RunResult runWithFileSizeLimit(const std::string& folder, rlim_t limit) {
    return runConverter(folder, limitFileSize, limit);
}

void expectReport(const RunResult& result, int code, const std::string& detail) {
    EXPECT_EQ(result.exitCode, 4) << result.standardError;
    if (!reportGoesToStandardError()) return;
    const std::string head = "Error!\r\nRunError #" + std::to_string(code) + " at ";
    const std::string tail = "\r\n" + detail + "\r\n";
    const std::string& report = result.standardError;
    EXPECT_TRUE(report.size() == head.size() + 8 + tail.size() && report.rfind(head, 0) == 0 &&
                report.find_first_not_of("0123456789ABCDEF", head.size()) == head.size() + 8 &&
                report.compare(head.size() + 8, tail.size(), tail) == 0)
        << report;
}

// The test process moves into a mount namespace of its own, so that its mounts vanish with it
// and are never seen outside; the converter it starts inherits the namespace.
bool ownMountNamespace(std::string& why) {
    static int state = 0; // 1 entered, -1 failed
    static std::string failure;
    if (state == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            failure = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = std::string("making / private: ") + std::strerror(errno);
        }
        state = failure.empty() ? 1 : -1;
    }
    why = failure;
    return state == 1;
}

// Runs each test beside a tmpfs that it mounts itself, at `disk`.
class OnOwnDisk : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        disk = directory + "/disk";
        ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
    }
    void TearDown() override {
        if (mounted) umount2(disk.c_str(), MNT_DETACH);
        InTempDir::TearDown();
    }
    // False, with the reason, where this machine does not let the test mount.
    bool mountDisk(const std::string& options, std::string& why) {
        if (!ownMountNamespace(why)) return false;
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = "mount -t tmpfs -o " + options + ": " + std::strerror(errno);
            return false;
        }
        mounted = true;
        return true;
    }
    bool makeDiskReadOnly(std::string& why) {
        if (mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            return true;
        why = std::string("remounting read-only: ") + std::strerror(errno);
        return false;
    }
    std::string disk;
    bool mounted = false;
};

using FaultInjection = OnOwnDisk;
using FaultInjectionDeathTest = InTempDir;

} // namespace

TEST_F(FaultInjection, DiskFullWhileWritingPagesKeepsEveryEarlierPageWhole) {
    // Each format on a disk of its own, one after the other, with room for the inputs, two
    // pages and about half of the third.
    const struct {
        const char* format;
        const char* extension;
        size_t brokenAtLeast; // a BMP page's header and palette go out before the pixels
    } cases[] = {{"BMP", ".bmp", bmpPixelsAt}, {"PNG", ".png", 0}, {"JPEG", ".jpg", 0}};
    const std::string text = threePageText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string reference = directory + "/reference-" + c.format;
        ASSERT_EQ(mkdir(reference.c_str(), 0777), 0);
        writeInputs(reference, text, true, c.format);
        ASSERT_EQ(runConverter(reference).exitCode, 0);
        const Tree expected = treeOf(reference + "/100_PANA");
        const std::string names[] = {std::string("P1000001") + c.extension,
                                     std::string("P1000002") + c.extension,
                                     std::string("P1000003") + c.extension};
        ASSERT_EQ(namesOf(expected), std::vector<std::string>(names, names + 3));

        size_t size = onDisk(text.size()) + onDisk(settingsFile(c.format).size()) +
                      onDisk(uniformStripFont(7, 16).file().size()) +
                      onDisk(expected.at(names[0]).size()) + onDisk(expected.at(names[1]).size()) +
                      expected.at(names[2]).size() / 2;
        std::string why;
        if (!mountDisk("size=" + std::to_string(onDisk(size)), why)) GTEST_SKIP() << why;
        writeInputs(disk, text, true, c.format);
        const Tree before = treeOf(disk);

        const RunResult result = runConverter(disk);
        expectReport(result, 112, "cannot write page file \"" + names[2] + "\": disk full");

        Tree after = treeOf(disk);
        ASSERT_EQ(namesOf(after),
                  (std::vector<std::string>{"100_PANA/", "100_PANA/" + names[0],
                                            "100_PANA/" + names[1], "100_PANA/" + names[2],
                                            "TimesNewRoman13.mzf", "text.txt", "veltrana.ini"}));
        for (const auto& input : before)
            EXPECT_TRUE(after[input.first] == input.second) << input.first << " was changed";
        EXPECT_TRUE(after["100_PANA/" + names[0]] == expected.at(names[0]));
        EXPECT_TRUE(after["100_PANA/" + names[1]] == expected.at(names[1]));
        const std::string& broken = after["100_PANA/" + names[2]];
        EXPECT_GT(broken.size(), c.brokenAtLeast);
        EXPECT_LT(broken.size(), expected.at(names[2]).size());
        EXPECT_TRUE(expected.at(names[2]).compare(0, broken.size(), broken) == 0)
            << "the broken page is not the start of the right page";
        umount2(disk.c_str(), MNT_DETACH);
        mounted = false;
    }
}

TEST_F(FaultInjection, FileSizeLimitCutsTheFileBeingWritten) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "runs the native converter only";
    // Under a limit, the write that crosses it stops short and a write that starts at it fails
    // with EFBIG: the run stops at the first file that would grow past the limit and leaves it
    // as far as it got. A BMP page's headers and palette (1078 bytes) go out in one write and
    // its pixels in a second one, so a limit inside the headers cuts that write short and a
    // limit of exactly 1078 fails the pixels' write at its start.
    const std::string reference = directory + "/reference";
    ASSERT_EQ(mkdir(reference.c_str(), 0777), 0);
    writeInputs(reference, "one short paragraph");
    ASSERT_EQ(runConverter(reference).exitCode, 0);
    const std::string defaults = joinLines(defaultSettingsLines());
    const std::string page = readWholeFile(reference + "/100_PANA/P1000001.bmp");
    std::map<std::string, std::string> pages; // the first page in the other formats
    for (const char* format : {"PNG", "JPEG"}) {
        const std::string folder = reference + "-" + format;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeInputs(folder, "one short paragraph", true, format);
        ASSERT_EQ(runConverter(folder).exitCode, 0);
        pages[format] =
            readWholeFile(folder + "/100_PANA/P1000001." + (format[0] == 'P' ? "png" : "jpg"));
    }

    const struct {
        const char* what;
        bool withSettings;
        const char* format; // line 36, if any
        rlim_t limit;
        const char* file; // the file cut, below the start folder
        size_t cutTo;
        const char* detail;
        const std::string* whole; // what the file would have held
    } cases[] = {
        {"page", true, nullptr, 3 << 20, "100_PANA/P1000001.bmp", 3 << 20,
         "cannot write page file \"P1000001.bmp\": disk full", &page},
        {"page header", true, nullptr, 20, "100_PANA/P1000001.bmp", 20,
         "cannot write page file \"P1000001.bmp\": disk full", &page},
        {"page header field", true, nullptr, 18, "100_PANA/P1000001.bmp", 18,
         "cannot write page file \"P1000001.bmp\": disk full", &page},
        {"page palette", true, nullptr, 62, "100_PANA/P1000001.bmp", 62,
         "cannot write page file \"P1000001.bmp\": disk full", &page},
        {"page pixels past the palette", true, nullptr, 1078, "100_PANA/P1000001.bmp", 1078,
         "cannot write page file \"P1000001.bmp\": disk full", &page},
        {"settings", false, nullptr, 100, "veltrana.ini", 100,
         "cannot write settings file \"veltrana.ini\": disk full", &defaults},
        {"settings line end", false, nullptr, 11, "veltrana.ini", 11, // the first label is 11 bytes
         "cannot write settings file \"veltrana.ini\": disk full", &defaults},
        {"png page", true, "PNG", 1000, "100_PANA/P1000001.png", 1000,
         "cannot write page file \"P1000001.png\": disk full", &pages["PNG"]},
        {"png signature", true, "PNG", 5, "100_PANA/P1000001.png", 5,
         "cannot write page file \"P1000001.png\": disk full", &pages["PNG"]},
        {"jpeg page", true, "JPEG", 100000, "100_PANA/P1000001.jpg", 100000,
         "cannot write page file \"P1000001.jpg\": disk full", &pages["JPEG"]},
        {"jpeg exif data", true, "JPEG", 1000, "100_PANA/P1000001.jpg", 1000,
         "cannot write page file \"P1000001.jpg\": disk full", &pages["JPEG"]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = directory + "/" + c.what;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeInputs(folder, "one short paragraph", c.withSettings, c.format);
        const RunResult result = runWithFileSizeLimit(folder, c.limit);
        expectReport(result, 112, c.detail);
        const std::string cut = readWholeFile(folder + "/" + c.file);
        EXPECT_EQ(cut.size(), c.cutTo);
        EXPECT_TRUE(c.whole->compare(0, cut.size(), cut) == 0);
        EXPECT_EQ(listDirectory(folder).size(), c.withSettings ? 4u : 3u);
    }
}

TEST_F(FaultInjection, ReadOnlyStartFolderEndsTheRunAndChangesNothing) {
    std::string why;
    if (!mountDisk("size=8m", why)) GTEST_SKIP() << why;
    const std::string withSettings = disk + "/with-settings";
    const std::string withoutSettings = disk + "/without-settings";
    ASSERT_EQ(mkdir(withSettings.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(withoutSettings.c_str(), 0777), 0);
    writeInputs(withSettings, "some text");
    writeInputs(withoutSettings, "some text", false);
    if (!makeDiskReadOnly(why)) GTEST_SKIP() << why;
    const Tree before = treeOf(disk);

    expectReport(runConverter(withSettings), 5,
                 "no output folder from \"100_PANA\" to \"998_PANA\" could be made: access denied");
    expectReport(runConverter(withoutSettings), 5,
                 "cannot create settings file \"veltrana.ini\": access denied");
    EXPECT_TRUE(treeOf(disk) == before);
}

TEST_F(FaultInjection, MissingInputsOrOthersInTheirPlaceChangeNothing) {
    enum Instead { nothing, folder, selfLink };
    const struct {
        const char* name;
        Instead instead; // what stands in the file's place
        int code;
        const char* detail;
    } cases[] = {
        {"text.txt", nothing, 2, "cannot open text file \"text.txt\": file not found"},
        {"text.txt", folder, 5, "cannot open text file \"text.txt\": access denied"},
        {"TimesNewRoman13.mzf", nothing, 2,
         "cannot open font file \"TimesNewRoman13.mzf\": file not found"},
        {"TimesNewRoman13.mzf", folder, 5,
         "cannot open font file \"TimesNewRoman13.mzf\": access denied"},
        // ELOOP has no code of its own: the catch-all code, with the system's words for it.
        {"TimesNewRoman13.mzf", selfLink, 31,
         "cannot open font file \"TimesNewRoman13.mzf\": Too many levels of symbolic links"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " instead " + std::to_string(c.instead));
        const std::string folder = directory + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeInputs(folder, "some text");
        const std::string path = folder + "/" + c.name;
        ASSERT_EQ(remove(path.c_str()), 0);
        if (c.instead == Instead::folder) {
            ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        } else if (c.instead == selfLink) {
            ASSERT_EQ(symlink(c.name, path.c_str()), 0);
        }
        const Tree before = treeOf(folder);
        // A missing file's line names the folder it was looked for in.
        const std::string where = c.code == 2 ? " in " + folder : "";
        expectReport(runConverter(folder), c.code, c.detail + where);
        EXPECT_TRUE(treeOf(folder) == before);
    }
}

namespace {

std::vector<std::string> settingsWithLine(size_t line, const std::string& text) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines[line - 1] = text;
    return lines;
}

} // namespace

TEST_F(FaultInjection, DetailLinesPointAtWhatIsWrong) {
    const std::string defaults = joinLines(defaultSettingsLines());
    const struct {
        const char* what;
        std::string font; // empty: a strip font
        std::string settings;
        int code;
        std::string detail;
    } cases[] = {
        {"TrueType font", trueTypeStart(), defaults, 108,
         "font file \"TimesNewRoman13.mzf\" is not a strip font: it does not begin like a BMP "
         "image (\"BM\"); veltrana-font makes a strip font from a TrueType font"},
        {"one line in LF", "", settingsFileOf(defaultSettingsLines(), {4}), 106,
         "bad value in settings file \"veltrana.ini\", line 4: \"15\\x0Aцвет фона rgb:\" is not "
         "a number (error at position 3); line 4 ends in LF alone, but each line must end in CR "
         "LF"},
        {"two lines in LF", "", settingsFileOf(defaultSettingsLines(), {4, 10}), 106,
         "bad value in settings file \"veltrana.ini\", line 4: \"15\\x0Aцвет фона rgb:\" is not "
         "a number (error at position 3); line 4 and 1 later line end in LF alone, but each line "
         "must end in CR LF"},
        // Windows-1251 text of a settings line in UTF-8, the font's name as it stands.
        {"Cyrillic value", "", joinLines(settingsWithLine(4, "\xB8\xE6 \xB9\x01")), 106,
         "bad value in settings file \"veltrana.ini\", line 4: \"ёж №\\x01\" is not a number "
         "(error at position 1)"},
        {"Cyrillic font name", "", joinLines(settingsWithLine(2, "\xF8\xF0\xE8\xF4\xF2.mzf")), 2,
         "cannot open font file \"\xF8\xF0\xE8\xF4\xF2.mzf\": file not found"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = directory + "/case" + std::to_string(n++);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeInputs(folder, "some text");
        if (!c.font.empty()) writeWholeFile(folder + "/TimesNewRoman13.mzf", c.font);
        writeWholeFile(folder + "/veltrana.ini", c.settings);
        const Tree before = treeOf(folder);
        const std::string where = c.code == 2 ? " in " + folder : "";
        expectReport(runConverter(folder), c.code, c.detail + where);
        EXPECT_TRUE(treeOf(folder) == before);
    }
}

TEST_F(FaultInjection, ReadOnlySettingsFileIsReadNormally) {
    std::vector<std::string> lines = defaultSettingsLines();
    lines[3] = "20"; // a line spacing of its own, to show the file was read
    writeInputs(directory, "first paragraph\rsecond paragraph");
    writeWholeFile("veltrana.ini", joinLines(lines));
    ASSERT_EQ(chmod("veltrana.ini", 0444), 0);
    const RunResult result = runConverter(directory);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(readWholeFile("veltrana.ini"), joinLines(lines));
    const std::string page = readWholeFile("100_PANA/P1000001.bmp");
    ASSERT_EQ(page.size(), pageFileBytes);
    // The second line starts 20 rows below the first, not 15: the first letters of both lines
    // stand at x = 5 + 14 (the indent), with glyph rows from y = 5 and from y = 25.
    auto inkAt = [&page](int x, int y) { return page[bmpPixelAt(x, y)] == 1; };
    EXPECT_TRUE(inkAt(19, 5));
    EXPECT_TRUE(inkAt(19, 25));
    EXPECT_FALSE(inkAt(19, 20));
}

namespace {

[[noreturn]] void busError() {
    startRun();
    char name[] = "/tmp/veltrana-bus-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(1);
    auto* bytes =
        static_cast<volatile char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    unlink(name);
    if (bytes == MAP_FAILED) _exit(1);
    bytes[5000] = 1; // past the end of the mapped file
    _exit(1);
}

volatile char sink;
volatile bool deeper = true; // never cleared; hides the endless recursion from the compiler

__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    sink = frame[0];
    return deeper ? recurse(depth + 1) + frame[depth % 512] : 0;
}

[[noreturn]] void stackOverflow() {
    startRun();
    rlimit stack = {1 << 20, 1 << 20}; // a smaller stack fails sooner
    setrlimit(RLIMIT_STACK, &stack);
    sink = char(recurse(0));
    _exit(1);
}

#if defined(__x86_64__) || defined(__i386__)
// One breakpoint instruction at a known address.
extern "C" void faultTestBreakpoint();
asm(".text\n"
    ".globl faultTestBreakpoint\n"
    "faultTestBreakpoint:\n"
    "    int3\n"
    "    ret\n");
#endif

[[noreturn]] void breakpoint() {
    startRun();
#if defined(__x86_64__) || defined(__i386__)
    faultTestBreakpoint();
#endif
    _exit(1);
}

// A fault inside the C library, outside the program's image.
[[noreturn]] void faultInLibrary() {
    startRun();
    size_t (*volatile length)(const char*) = std::strlen;
    sink = char(length(reinterpret_cast<const char*>(16)));
    _exit(1);
}

// A floating-point fault of the given kind, sent as the processor would send it.
[[noreturn]] void sendFloatingPointFault(int kind) {
    siginfo_t info = {};
    info.si_signo = SIGFPE;
    info.si_code = kind;
    syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGFPE, &info);
    _exit(1);
}

[[noreturn]] void inexactResult() {
    startRun();
    if (feenableexcept(FE_INEXACT) == -1) sendFloatingPointFault(FPE_FLTRES); // cannot trap here
    volatile double one = 1.0;
    volatile double three = 3.0;
    sink = char(one / three);
    _exit(1);
}

// No processor raises a subscript fault here.
[[noreturn]] void subscriptOutOfRange() {
    startRun();
    sendFloatingPointFault(FPE_FLTSUB);
}

std::string hex8(uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", value);
    return digits;
}

} // namespace

TEST_F(FaultInjectionDeathTest, ProcessorFaultsAreReportedWithTheirCodeAndPlace) {
#ifdef VELTRANA_SANITIZED
    GTEST_SKIP() << "the sanitizers catch these faults themselves, before the fault handler";
#endif
    const std::string anywhere = "[0-9A-F]{8}";
    std::string breakpointAt = anywhere;
#if defined(__x86_64__) || defined(__i386__)
    breakpointAt =
        hex8(platform::imageOffset(reinterpret_cast<std::uintptr_t>(&faultTestBreakpoint)));
    ASSERT_NE(breakpointAt, "00000000");
#endif
    const struct {
        const char* what;
        void (*fault)();
        int32_t code;
        std::string location;
        const char* words;
    } cases[] = {
        {"bus error", busError, 216, anywhere, "access violation"},
        {"stack overflow", stackOverflow, 202, anywhere, "stack overflow"},
        {"breakpoint", breakpoint, 305, breakpointAt, "breakpoint"},
        {"fault in the C library", faultInLibrary, 216, "00000000", "access violation"},
        // The number the Windows program gives for the same exception.
        {"inexact result", inexactResult, -1073741681, anywhere, "unhandled exception"},
        {"subscript out of range", subscriptOutOfRange, 201, anywhere, "array bound exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.fault(), testing::ExitedWithCode(4),
                    "^Error!\r\nRunError #" + std::to_string(c.code) + " at " + c.location +
                        "\r\nprocessor fault: " + c.words + "\r\n$");
    }
}

namespace {

// In the converter's child: the fault shim (fault_shim.cpp) preloaded, asked for one failure.
void preloadFaultShim(const char* variable, uint64_t value) {
    setenv("LD_PRELOAD", VELTRANA_FAULT_SHIM, 1);
    setenv(variable, std::to_string(value).c_str(), 1);
    // A sanitizer runtime would refuse a preloaded library before it; the shim has none.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = sanitizer != nullptr && sanitizer[0] != '\0'
                                    ? std::string(sanitizer) + ":verify_asan_link_order=0"
                                    : "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

void failTextReadsAfter(uint64_t bytes) {
    preloadFaultShim("VELTRANA_READ_FAILS_AFTER", bytes);
}
void startNoThread(uint64_t) {
    preloadFaultShim("VELTRANA_NO_THREADS", 1);
}
void makeNoSemaphore(uint64_t) {
    preloadFaultShim("VELTRANA_NO_SEMAPHORES", 1);
}
void failReallocFrom(uint64_t bytes) {
    preloadFaultShim("VELTRANA_REALLOC_FAILS_FROM", bytes);
}
// One processor to run on: one encoder thread.
void runOnOneProcessor(uint64_t) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
}

// Nine pages of one-line paragraphs, 1216 lines a page; the offset of each line's first byte.
std::string ninePageText(std::vector<size_t>& lineStarts) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        lineStarts.push_back(text.size());
        text += "line " + std::to_string(i) + " of the text\r\n";
    }
    return text;
}

} // namespace

// A read of "text.txt" that fails part-way: every page finished before the failure is on disk,
// byte for byte the page of a run that read the whole text; the page being composed is not
// written; the report is the read error's.
TEST_F(FaultInjection, ReadFailurePartWayKeepsEveryFinishedPage) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the shim works on the Linux program";
    std::vector<size_t> lineStarts;
    const std::string text = ninePageText(lineStarts);
    // In the middle of a line within page 4 and within page 7: three and six pages finished.
    const struct {
        size_t failAfter;
        int pagesFinished;
    } failures[] = {{lineStarts[4300] + 7, 3}, {lineStarts[7900] + 3, 6}};
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        const std::string extension = format[0] == 'B'   ? ".bmp"
                                      : format[0] == 'P' ? ".png"
                                                         : ".jpg";
        const std::string whole = directory + "/whole-" + format;
        ASSERT_EQ(mkdir(whole.c_str(), 0777), 0);
        writeInputs(whole, text, true, format);
        ASSERT_EQ(runConverter(whole).exitCode, 0);
        const Tree expected = treeOf(whole + "/100_PANA");
        ASSERT_EQ(expected.size(), 9u);
        for (const auto& failure : failures) {
            SCOPED_TRACE("failing after byte " + std::to_string(failure.failAfter));
            const std::string folder =
                directory + "/" + format + "-" + std::to_string(failure.failAfter);
            ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
            writeInputs(folder, text, true, format);
            const RunResult result = runConverter(folder, failTextReadsAfter, failure.failAfter);
            expectReport(result, 1117,
                         "cannot read text file \"text.txt\": device input/output error");
            const Tree pages = treeOf(folder + "/100_PANA");
            std::vector<std::string> names;
            for (int page = 1; page <= failure.pagesFinished; ++page)
                names.push_back("P100000" + std::to_string(page) + extension);
            EXPECT_EQ(namesOf(pages), names);
            for (const std::string& name : names)
                EXPECT_TRUE(pages.count(name) == 1 && pages.at(name) == expected.at(name))
                    << name << " is missing or differs";
        }
    }
}

// Where the system gives no thread, or no semaphore, the run does the drawing and the encoding
// itself; on one processor it has one encoder thread. Every page is byte for byte the page of a
// run with all the threads it asks for.
TEST_F(FaultInjection, FallbacksWithoutThreadsWriteTheSamePages) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the shim works on the Linux program";
    const struct {
        const char* what;
        void (*inChild)(uint64_t);
    } fallbacks[] = {
        {"no thread", startNoThread},
        {"no semaphore", makeNoSemaphore},
        {"one processor", runOnOneProcessor},
    };
    const std::string text = threePageText();
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        const std::string reference = directory + "/reference-" + format;
        ASSERT_EQ(mkdir(reference.c_str(), 0777), 0);
        writeInputs(reference, text, true, format);
        ASSERT_EQ(runConverter(reference).exitCode, 0);
        const Tree expected = treeOf(reference + "/100_PANA");
        ASSERT_EQ(expected.size(), 3u);
        for (const auto& fallback : fallbacks) {
            SCOPED_TRACE(fallback.what);
            const std::string folder = directory + "/" + format + "-" + fallback.what;
            ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
            writeInputs(folder, text, true, format);
            const RunResult result = runConverter(folder, fallback.inChild, 0);
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            EXPECT_TRUE(treeOf(folder + "/100_PANA") == expected);
        }
    }
}

// An encoder that finds no memory for the page it encodes ends the run with code 109; the page
// is not written, not even in part.
TEST_F(FaultInjection, EncoderOutOfMemoryIsCode109) {
    if (!reportGoesToStandardError()) GTEST_SKIP() << "the shim works on the Linux program";
    const struct {
        const char* format;
        const char* detail;
    } cases[] = {
        {"PNG", "cannot compress the PNG page: out of memory"},
        {"JPEG", "cannot encode the JPEG page: out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string folder = directory + "/" + c.format;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        writeInputs(folder, threePageText(), true, c.format);
        // A page's encoded bytes are held in memory that grows by realloc, 64 KiB and more.
        expectReport(runConverter(folder, failReallocFrom, 64 * 1024), 109, c.detail);
        EXPECT_EQ(listDirectory(folder + "/100_PANA"), std::vector<std::string>{});
    }
}
