// Text files: byte and line reading with the CR and CR LF rules, and unbuffered writing.
#include "test_support.h"

#include "fileio/text_file.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using TextFiles = InTempDir;

namespace {

// The tests here share this one record, so a single file is in use at a time, and each test
// assigns a name to it before opening.
TextFile text;

// Returns nothing because ASSERT_EQ needs a void function; a failed assertion leaves this helper
// but not the test that called it.
void openText(const std::string& contents) {
    writeWholeFile("text.txt", contents);
    assignFile(text, "text.txt", "text file");
    openForReading(text);
    ASSERT_EQ(pendingIoError, 0);
}

// Takes at most 255 bytes and leaves the line end, with anything past the maximum, unread; callers
// use skipLine to reach the next line.
std::string nextLine() {
    ShortString line;
    readLineText(text, line, 255);
    return toStdString(line);
}

} // namespace

TEST_F(TextFiles, LinesEndAtCrOrCrLfButNotAtLfAlone) {
    const struct {
        std::string contents;
        std::vector<std::string> lines; // read with readLineText then skipLine, in turn
    } cases[] = {
        {"A\r\nB", {"A", "B", ""}},
        {"A\nB\r\n", {"A\nB", ""}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\rB\rC", {"A", "B", "C"}},
        {"", {"", ""}},
        {std::string("x\x1Ay\0z\r\n", 7), {std::string("x\x1Ay\0z", 5), ""}},
    };
    // In "A\r\r\nB" the first CR ends "A" and the CR LF ends an empty line. A file that ends in a
    // line end gives one more, empty line, and reading or skipping at the end of the file is no
    // error.
    for (const auto& c : cases) {
        openText(c.contents);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(nextLine(), expected) << testing::PrintToString(c.contents);
            skipLine(text);
        }
        EXPECT_TRUE(atEndOfFile(text));
        EXPECT_TRUE(atEndOfLine(text));
        EXPECT_EQ(pendingIoError, 0);
        closeFile(text);
    }
}

TEST_F(TextFiles, ReadCharGivesEveryByteThenZero) {
    openText("A\r\n");
    EXPECT_EQ(readChar(text), 65);
    EXPECT_EQ(readChar(text), 13);
    EXPECT_FALSE(atEndOfFile(text));
    EXPECT_EQ(readChar(text), 10);
    EXPECT_TRUE(atEndOfFile(text));
    // A zero byte in the file would read the same, so only atEndOfFile tells the end.
    EXPECT_EQ(readChar(text), 0);
    EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TextFiles, ByteTwentySixDoesNotEndTheFile) {
    // Two literals, since in one the b would be taken as a further digit of the hex escape.
    openText("a\x1A"
             "b");
    EXPECT_EQ(readChar(text), 'a');
    EXPECT_EQ(readChar(text), 0x1A);
    EXPECT_FALSE(atEndOfFile(text));
    EXPECT_EQ(readChar(text), 'b');
    EXPECT_TRUE(atEndOfFile(text));
}

TEST_F(TextFiles, LongLineIsCutAtTheMaximumAndSkippedWhole) {
    openText(std::string(300, 'x') + "\r\nnext");
    EXPECT_EQ(nextLine(), std::string(255, 'x'));
    // Drops the 45 bytes left of the 300, and the CR LF.
    skipLine(text);
    EXPECT_EQ(nextLine(), "next");
}

TEST_F(TextFiles, EndOfFileIsFoundAcrossBufferRefills) {
    // Longer than the read buffer, so that the end is met after several refills.
    std::string contents;
    // The extra 17 bytes make the last refill a partial one.
    for (uint32_t i = 0; i < 3 * TextFile::bufferSize + 17; ++i)
        contents += char('a' + i % 26);
    openText(contents);
    std::string read;
    while (!atEndOfFile(text))
        read += char(readChar(text));
    EXPECT_EQ(read, contents);
    EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TextFiles, TextOfFourGibibytesIsNotCutShort) {
    // A sparse file 10 bytes past 4 GiB: its size does not fit 32 bits.
    const int fd = open("text.txt", O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The result is kept so that the descriptor is closed before a skip. The shift is done in
    // off_t, as 32 is too far for a 32-bit int. Cut to 32 bits, the size would be 10.
    const bool sized = ftruncate(fd, (off_t(1) << 32) + 10) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no file of 4 GiB can be made here";
    assignFile(text, "text.txt", "text file");
    openForReading(text);
    for (uint32_t i = 0; i < TextFile::bufferSize; ++i)
        readChar(text);
    EXPECT_FALSE(atEndOfFile(text));
    EXPECT_EQ(pendingIoError, 0);
}

TEST_F(TextFiles, WrittenLinesReadBack) {
    assignFile(text, "out.txt", "text file");
    createForWriting(text);
    writeChars(text, "name:");
    writeLineEnd(text);
    writeNumber(text, 2294);
    writeLineEnd(text);
    writeNumber(text, -15);
    writeLineEnd(text);
    closeFile(text);
    ASSERT_EQ(pendingIoError, 0);
    EXPECT_EQ(readWholeFile("out.txt"), "name:\r\n2294\r\n-15\r\n");

    // The name assigned for writing still holds, so the file is reopened without assignFile.
    openForReading(text);
    for (const char* expected : {"name:", "2294", "-15", ""}) {
        EXPECT_EQ(nextLine(), expected);
        skipLine(text);
    }
}
