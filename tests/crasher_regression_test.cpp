// Every input in tests/crashers once crashed a fuzz target or broke one of its checks. Each is
// replayed here through the entry of the target that found it, in a child process, and must
// end the way a run of the fixed converter ends on it: by going on to the end (the child then
// exits 0) or with the run-error report (exit code 4). A crash, a sanitizer report or a failed
// check ends the child any other way.
#include "test_support.h"

#include "fuzz/book_text_entries.h"
#include "fuzz/fuzz_entries.h"

#include <algorithm>
#include <unistd.h>

namespace {

using Entry = void (*)(const uint8_t*, size_t);

struct Crasher {
    const char* file; // in tests/crashers; its prefix names the target that found it
    int exitCode;     // 0: the run goes on to the end; 4: it ends with the report
    const char* report;
};

const Crasher crashers[] = {
    // A top-down font of height -2^31: "fontHeight - 1" overflowed in the loader.
    {"strip_font-height-minimum", 0, ""},
    // The same font in the flow: drawLine overflowed on "fontHeight - 1" too.
    {"text_flow-height-minimum", 0, ""},
    // That font with textTop 0: the bottom test "penY + fontHeight - 1" overflowed.
    {"text_flow-height-minimum-top-0", 0, ""},
    // That font, a line spacing of 65535 and 33000 lines, all of which pass the bottom test:
    // penY overflowed after 32768 lines.
    {"text_flow-pen-past-int32", 0, ""},
};

Entry entryFor(const std::string& file) {
    if (file.rfind("strip_font-", 0) == 0) return fuzzing::loadFontFromBytes;
    if (file.rfind("settings_file-", 0) == 0) return fuzzing::readSettingsFromBytes;
    if (file.rfind("text_flow-", 0) == 0) return fuzzing::flowTextFromBytes;
    if (file.rfind("plain_text-", 0) == 0) return bookfuzzing::readPlainTextFromBytes;
    if (file.rfind("fb2-", 0) == 0) return bookfuzzing::readFb2FromBytes;
    if (file.rfind("epub-", 0) == 0) return bookfuzzing::readEpubFromBytes;
    return nullptr;
}

std::string crasherFolder() {
    return std::string(VELTRANA_SOURCE_DIR) + "/tests/crashers";
}

void replay(Entry entry, const std::string& bytes) {
    fuzzing::resetRecords();
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    _exit(0);
}

} // namespace

using CrasherRegressionDeathTest = InTempDir;

TEST_F(CrasherRegressionDeathTest, EveryCrasherHasAnExpectedEnd) {
    std::vector<std::string> listed;
    for (const Crasher& c : crashers)
        listed.push_back(c.file);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listDirectory(crasherFolder()), listed);
}

TEST_F(CrasherRegressionDeathTest, CrashersEndLikeARun) {
    for (const Crasher& c : crashers) {
        SCOPED_TRACE(c.file);
        const Entry entry = entryFor(c.file);
        ASSERT_NE(entry, nullptr);
        const std::string bytes = readWholeFile(crasherFolder() + "/" + c.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EXIT(replay(entry, bytes), testing::ExitedWithCode(c.exitCode), c.report);
    }
}
