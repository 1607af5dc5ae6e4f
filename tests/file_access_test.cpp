// The pending-error model, block files, directories and the ways a run ends.
#include "test_support.h"

#include "fileio/file_access.h"
#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "fileio/text_file.h"

#include <csignal>
#include <cstdio>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using FileAccess = InTempDir;
using FileAccessDeathTest = InTempDir;

namespace {

// The tests below share this variable, so whatever one of them leaves in it is still there for the
// next. Each test therefore binds it to its own name with assignFile before doing anything else
// with it.
BlockFile block;

// Nothing is returned: a failed open shows only as the pending code, which the caller has to take
// before the next file operation can act. The record size 1 makes positions and counts plain
// bytes.
void openBlock(const char* name) {
    assignFile(block, name, "test file");
    openForReading(block, 1);
}

// The report's fixed part: an empty line, then "RunError #<code> at " and eight hex digits.
std::string reportPattern(int code) {
    // EXPECT_EXIT searches for this pattern anywhere in the error output, so a caller may append
    // the detail text or leave it out. The eight digits are matched by shape only, because the
    // address is not the same in every build.
    return "Error!\r\nRunError #" + std::to_string(code) + " at [0-9A-F]{8}\r\n";
}

} // namespace

TEST_F(FileAccess, OpeningMissingFilesGivesTheirCodes) {
    mkdir("folder", 0777);
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"missing.bin", codeFileNotFound},
        {"folder/missing.bin", codeFileNotFound},
        {"nofolder/missing.bin", codePathNotFound},
        {"folder", codeAccessDenied}, // a folder is no file
    };
    // takeIoResult also clears the code. Without that, the second row would find the first row's
    // code still pending and its open would do nothing.
    for (const auto& c : cases) {
        openBlock(c.name);
        EXPECT_EQ(takeIoResult(), c.code) << c.name;
        EXPECT_FALSE(block.isOpen) << c.name;
    }
}

TEST_F(FileAccess, FolderCannotBeOpenedOrCreatedAsTextFile) {
    mkdir("folder", 0777);
    TextFile text;
    assignFile(text, "folder", "test file");
    openForReading(text);
    EXPECT_EQ(takeIoResult(), codeAccessDenied);
    // The failed open has not undone the binding, so the same variable can go straight on to the
    // create.
    createForWriting(text);
    EXPECT_EQ(takeIoResult(), codeAccessDenied);
    BlockFile created;
    assignFile(created, "folder", "test file");
    createForWriting(created, 1);
    EXPECT_EQ(takeIoResult(), codeAccessDenied);
}

TEST_F(FileAccess, ReadOnlyFileOpensAsTextButNotAsBlockFile) {
    writeWholeFile("locked.txt", "abc");
    chmod("locked.txt", 0444);
    // openForReading on a block file asks for write access too, so mode 0444 refuses it.
    // openForReadingOnly and the text file's openForReading ask for no more than reading.
    openBlock("locked.txt");
    EXPECT_EQ(takeIoResult(), codeAccessDenied);

    BlockFile readOnly;
    assignFile(readOnly, "locked.txt", "test file");
    openForReadingOnly(readOnly, 1);
    EXPECT_EQ(takeIoResult(), 0);

    TextFile text;
    assignFile(text, "locked.txt", "test file");
    openForReading(text);
    EXPECT_EQ(takeIoResult(), 0);
    EXPECT_EQ(readChar(text), 'a');

    createForWriting(text);
    EXPECT_EQ(takeIoResult(), codeAccessDenied);
    // The refused create must not have cut the file on its way to failing.
    EXPECT_EQ(readWholeFile("locked.txt"), "abc");
}

TEST_F(FileAccess, CreatingCutsAnExistingFileToLengthZero) {
    writeWholeFile("page.bin", std::string(1000, 'x'));
    assignFile(block, "page.bin", "test file");
    createForWriting(block, 1);
    writeBlock(block, "ab", 2);
    closeFile(block);
    // One check covers all the steps above: after a failure the later operations do nothing, so
    // the first code would still be pending here.
    EXPECT_EQ(takeIoResult(), 0);
    // Were the old content kept, 998 of the x bytes would follow "ab".
    EXPECT_EQ(readWholeFile("page.bin"), "ab");
}

TEST_F(FileAccess, ReadingPastTheEndIsAShortRead) {
    writeWholeFile("data.bin", "0123456789");
    openBlock("data.bin");
    char bytes[4] = {};
    // The file has 10 bytes. Position 20 yields no byte at all, while position 8 further down
    // yields 2 of the 4 asked for; both count as the same short read.
    seekTo(block, 20);
    EXPECT_EQ(pendingIoError, 0); // a position past the end can be set
    readBlock(block, bytes, 4);
    EXPECT_EQ(takeIoResult(), codeShortRead);

    seekTo(block, 8);
    readBlock(block, bytes, 4);
    EXPECT_EQ(takeIoResult(), codeShortRead);
    EXPECT_EQ(std::string(bytes, 2), "89"); // the bytes that came are there
}

TEST_F(FileAccess, NegativePositionFailsAndLaterOperationsWait) {
    writeWholeFile("data.bin", "0123456789");
    openBlock("data.bin");
    seekTo(block, -1);
    // This looks at the code without taking it, since the read that follows has to meet it still
    // pending.
    EXPECT_EQ(pendingIoError, codeSeekFailed);
    char bytes[4] = {'-', '-', '-', '-'};
    readBlock(block, bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "----"); // nothing was read while the code was pending
    EXPECT_EQ(takeIoResult(), codeSeekFailed);
    readBlock(block, bytes, 4);
    EXPECT_EQ(takeIoResult(), 0);
    // The refused seek did not move the position either: the first read that acts starts at byte
    // 0.
    EXPECT_EQ(std::string(bytes, 4), "0123");
}

TEST_F(FileAccess, WritingPastTheEndLeavesZerosBetween) {
    assignFile(block, "gap.bin", "test file");
    createForWriting(block, 1);
    writeBlock(block, "A", 1);
    seekTo(block, 5);
    writeBlock(block, "B", 1);
    // The position is 5 from the seek plus the one byte written. Bytes 1 to 4 were never written.
    EXPECT_EQ(filePosition(block), 6);
    closeFile(block);
    EXPECT_EQ(takeIoResult(), 0);
    // The explicit length 6 is needed, because a string built from the bare literal would end at
    // the first zero byte.
    EXPECT_EQ(readWholeFile("gap.bin"), std::string("A\0\0\0\0B", 6));
}

TEST_F(FileAccess, NothingHappensWhileACodeIsPending) {
    // The code is set by hand, so that the only possible reason for the missing file below is the
    // pending code and not a failed create.
    pendingIoError = codeAccessDenied;
    assignFile(block, "new.bin", "test file"); // binding acts all the same
    createForWriting(block, 1);
    EXPECT_FALSE(pathExists("new.bin"));
    EXPECT_EQ(takeIoResult(), codeAccessDenied);
}

TEST_F(FileAccess, MisuseGivesItsOwnCodes) {
    writeWholeFile("data.txt", "abc");
    TextFile text;
    assignFile(text, "data.txt", "test file");
    openForReading(text);
    writeChars(text, "x");
    EXPECT_EQ(takeIoResult(), codeNotOpenForWriting);
    // The variable is still open for reading here; creating switches it to writing without a
    // closeFile between.
    createForWriting(text);
    readChar(text);
    EXPECT_EQ(takeIoResult(), codeNotOpenForReading);
    // Bound but never opened, which gives a pending code. A variable that was never bound ends the
    // run instead, as UnboundFileIsARunErrorAtOnce shows.
    BlockFile closed;
    assignFile(closed, "data.txt", "test file");
    seekTo(closed, 0);
    EXPECT_EQ(takeIoResult(), codeFileNotOpen);
}

TEST_F(FileAccess, MakeDirectoryLeavesItsOwnOutcome) {
    mkdir("taken", 0777);
    makeDirectory("taken");
    EXPECT_EQ(pendingIoError, codeAlreadyExists);
    // codeAlreadyExists was only looked at and is still pending, so the 0 taken next shows that
    // directory calls act regardless and that their success replaces an older code.
    makeDirectory("fresh");
    EXPECT_EQ(takeIoResult(), 0);
    pendingIoError = codeAccessDenied;
    changeDirectory("missing");
    EXPECT_EQ(takeIoResult(), codeFileNotFound); // overwrites what was pending
}

TEST_F(FileAccessDeathTest, CheckIoReportsThePendingCodeAndWhatFailed) {
    openBlock("missing.mzf");
    // The role changes after the failure. The report must still say "test file", so the
    // description has to be fixed when the operation fails and not when checkIo prints it.
    block.role = "font file";
    EXPECT_EXIT(checkIo(), testing::ExitedWithCode(4),
                reportPattern(2) + "cannot open test file \"missing.mzf\": file not found in " +
                    directory + "\r\n$");
}

TEST_F(FileAccessDeathTest, UnboundFileIsARunErrorAtOnce) {
    BlockFile unbound;
    // No checkIo is needed: the open itself ends the process. EXPECT_EXIT runs the statement in a
    // child, so the test program goes on.
    EXPECT_EXIT(openForReading(unbound, 1), testing::ExitedWithCode(4), reportPattern(102));
}

TEST_F(FileAccessDeathTest, HaltRunEndsSilently) {
    // The pattern "^$" demands empty error output, so a report with code 0 would fail as well.
    EXPECT_EXIT(haltRun(0), testing::ExitedWithCode(0), "^$");
}

TEST_F(FileAccessDeathTest, WriteBeyondTheFileSizeLimitIsADiskFull) {
    // The child runs under a 1000-byte file size limit, SIGXFSZ left to the run to ignore: the
    // first write stops short, the next one fails outright; both are a full disk.
    auto writeUnderLimit = [](uint32_t first, uint32_t second) {
        // The default action of this signal kills the process. Setting it before startRun means
        // that exit code 4 can only come about if startRun changes it, whatever the test program
        // inherited.
        signal(SIGXFSZ, SIG_DFL);
        startRun();
        rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        static char bytes[4000];
        BlockFile file;
        assignFile(file, "big.bin", "page file");
        createForWriting(file, 1);
        writeBlock(file, bytes, first);
        if (pendingIoError == 0) writeBlock(file, bytes, second);
        checkIo();
        // Reached only when checkIo found nothing pending, so an unnoticed write failure shows as
        // exit code 0 instead of 4.
        _exit(0);
    };
    // Of 4000 bytes only 1000 fit, so the first write is partial and the second is skipped. With
    // 1000 the first write fits exactly and the single byte after it has no room.
    EXPECT_EXIT(writeUnderLimit(4000, 1), testing::ExitedWithCode(4),
                reportPattern(112) + "cannot write page file \"big.bin\": disk full");
    EXPECT_EXIT(writeUnderLimit(1000, 1), testing::ExitedWithCode(4), reportPattern(112));
}

TEST_F(FileAccessDeathTest, ProcessorFaultsBecomeRunErrors) {
#ifdef VELTRANA_SANITIZED
    GTEST_SKIP() << "the sanitizers catch these faults themselves, before the fault handler";
#endif
    auto accessViolation = [] {
        startRun();
        // The volatile target keeps the compiler from dropping a store through a null pointer,
        // which it could otherwise treat as unreachable.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    };
    EXPECT_EXIT(accessViolation(), testing::ExitedWithCode(4),
                reportPattern(216) + "processor fault: access violation");
    auto divisionByZero = [] {
        startRun();
        // Volatile operands stop the division from being worked out at compile time, and the empty
        // asm statement uses the quotient so that the division is not removed as dead code.
        volatile int dividend = 1000;
        volatile int zero = 0;
        int quotient = dividend / zero;
        asm volatile("" : : "r"(quotient));
    };
    EXPECT_EXIT(divisionByZero(), testing::ExitedWithCode(4), reportPattern(200));
}

TEST(ReportText, SettingsTextInWindows1251IsShownInUtf8) {
    // glibc's converter is the reference; control bytes and bytes it cannot convert are \xHH.
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1251");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0; byte <= 255; ++byte) {
        char in[1] = {char(byte)};
        char out[8] = {};
        char* from = in;
        char* to = out;
        size_t left = 1;
        size_t room = sizeof out;
        std::string expected;
        // The converter would accept control bytes and 127, so they are kept from it by hand. Byte
        // 0x98 has no character in this code page, so iconv fails and the escaped form is
        // expected.
        if (byte >= 32 && byte != 127 && iconv(converter, &from, &left, &to, &room) == 0) {
            // iconv moves `to` past what it wrote, so the difference is the length of the UTF-8
            // sequence: 1 for "A", 2 for a Cyrillic letter.
            expected.assign(out, size_t(to - out));
        } else {
            // Five bytes hold the backslash, the x, two digits and the closing zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            expected = escaped;
        }
        ReportText report;
        const auto text = uint8_t(byte);
        report.shownWindows1251(&text, 1);
        EXPECT_EQ(std::string(report.data, report.length), expected) << "byte " << byte;
    }
    iconv_close(converter);
}
