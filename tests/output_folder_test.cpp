// The output folder search: the first name that can be created, and nothing overwritten.
#include "test_support.h"

#include "fileio/file_access.h"
#include "output/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

using OutputFolder = InTempDir;

namespace {

// Gives the last component of the working directory's path. If getcwd fails the result is empty,
// which matches no expected folder name.
std::string currentDirectoryName() {
    char path[4096];
    if (getcwd(path, sizeof path) == nullptr) return "";
    std::string full = path;
    return full.substr(full.rfind('/') + 1);
}

} // namespace

TEST(OutputFolderName, IsThreeDigitsAndPana) {
    // Eight characters and the terminating null: "100_PANA" fills all nine bytes.
    char name[9];
    composeFolderName(100, name);
    EXPECT_STREQ(name, "100_PANA");
    composeFolderName(998, name);
    EXPECT_STREQ(name, "998_PANA");
}

TEST_F(OutputFolder, TakesTheFirstFreeNumber) {
    // The third case has a gap: with 100 and 102 taken the answer is 101, not one past the
    // highest.
    const struct {
        std::vector<std::string> existing;
        const char* chosen;
        bool plainFile;
    } cases[] = {
        {{}, "100_PANA", false},
        {{"100_PANA", "101_PANA"}, "102_PANA", false},
        {{"100_PANA", "102_PANA"}, "101_PANA", false},
        {{"100_PANA"}, "101_PANA", true}, // a plain file takes its number too
    };
    for (const auto& c : cases) {
        // Two cases choose 101_PANA; the "f" keeps their folders apart, or the second mkdir would
        // fail.
        const std::string base = directory + "/case" + c.chosen + (c.plainFile ? "f" : "");
        ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
        for (const std::string& name : c.existing) {
            if (c.plainFile)
                writeWholeFile(base + "/" + name, "not a folder");
            else
                mkdir((base + "/" + name).c_str(), 0777);
        }
        // Needed in every round, since the round before left the process inside its chosen folder.
        ASSERT_EQ(chdir(base.c_str()), 0);
        enterOutputFolder();
        EXPECT_EQ(currentDirectoryName(), c.chosen);
        EXPECT_EQ(listDirectory("."), std::vector<std::string>{});
        EXPECT_EQ(pendingIoError, 0);
    }
}

TEST_F(OutputFolder, NoFreeNameEndsTheRunWithoutEnteringAnOldFolder) {
    char name[9];
    // Takes all 899 numbers, so the search runs out of names.
    for (int32_t number = 100; number <= 998; ++number) {
        composeFolderName(number, name);
        ASSERT_EQ(mkdir(name, 0777), 0);
    }
    writeWholeFile("998_PANA/P1000001.bmp", "an earlier run's page");
    // The death test runs in a child process, so its exit and any change of directory leave this
    // process alone, while its file changes would show in the read below.
    EXPECT_EXIT(enterOutputFolder(), testing::ExitedWithCode(4),
                "RunError #183 at [0-9A-F]{8}\r\nno free output folder from \"100_PANA\" to "
                "\"998_PANA\" could be made");
    EXPECT_EQ(readWholeFile("998_PANA/P1000001.bmp"), "an earlier run's page");
}
