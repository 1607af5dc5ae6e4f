// Every input in tests/book_crashers/<target>/ once crashed one of veltrana-text's fuzz targets
// or broke one of its checks. Each is replayed here through the entry of that target, in a
// child process under a 256 MiB address-space limit (but in the sanitizer build), and must end
// as a run of the fixed reader does: the book read or refused, and the child's exit code 0. A
// crash, a sanitizer report, a failed check or memory running out ends it any other way.
#include "test_support.h"

#include "fuzz/book_text_entries.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Entry = void (*)(const uint8_t*, size_t);

struct Reader {
    const char* target; // the folder, named after the fuzz target
    Entry entry;
};

const Reader readers[] = {
    {"plain_text", bookfuzzing::readPlainTextFromBytes},
    {"fb2", bookfuzzing::readFb2FromBytes},
    {"epub", bookfuzzing::readEpubFromBytes},
    {"html", bookfuzzing::readHtmlFromBytes},
};

struct Crasher {
    const char* file; // target/name
    const char* found;
};

const Crasher crashers[] = {
    {"epub/bad-utf8-in-broken-page",
     "a chapter declared as UTF-8 but holding other bytes, no XML, read as HTML: the HTML "
     "parser let the bytes through into a paragraph that was no UTF-8"},
    {"html/bad-utf8-under-utf8-declaration", "the same in an XHTML book"},
};

std::string crasherFolder() {
    return std::string(VELTRANA_SOURCE_DIR) + "/tests/book_crashers";
}

void replay(Entry entry, const std::string& bytes) {
#ifndef VELTRANA_SANITIZED
    const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
#endif
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    _exit(0);
}

} // namespace

using BookCrasherDeathTest = InTempDir;

TEST_F(BookCrasherDeathTest, EveryCrasherIsListed) {
    std::vector<std::string> onDisk, listed;
    for (const std::string& folder : listDirectory(crasherFolder())) {
        const bool known = std::any_of(std::begin(readers), std::end(readers),
                                       [&](const Reader& r) { return folder == r.target; });
        EXPECT_TRUE(known) << folder << " names no fuzz target";
        for (const std::string& name : listDirectory(crasherFolder() + "/" + folder))
            onDisk.push_back(folder + "/" + name);
    }
    for (const Crasher& c : crashers)
        listed.push_back(c.file);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(onDisk, listed);
}

TEST_F(BookCrasherDeathTest, CrashersEndLikeARun) {
    for (const Crasher& c : crashers) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.found);
        const std::string file = c.file;
        const std::string target = file.substr(0, file.find('/'));
        const auto reader = std::find_if(std::begin(readers), std::end(readers),
                                         [&](const Reader& r) { return target == r.target; });
        ASSERT_NE(reader, std::end(readers));
        const std::string bytes = readWholeFile(crasherFolder() + "/" + file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EXIT(replay(reader->entry, bytes), testing::ExitedWithCode(0), "");
    }
}
