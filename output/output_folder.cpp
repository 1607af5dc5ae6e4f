/*
 * Finds the run's output folder by trying to create each name in turn, rather than by looking
 * first which ones exist. The name is composed straight into enteredFolder, so after a success
 * that buffer already holds what enteredOutputFolder gives.
 */
#include "output/output_folder.h"

#include "fileio/file_access.h"
#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"

// Eight characters and the terminator fill `name` exactly: 7 gives "007_PANA". Of a longer number
// only the first three digits are kept.
void composeFolderName(int32_t folderNumber, char (&name)[9]) {
    ReportText text;
    text.decimal(folderNumber);
    const uint32_t blanks = text.length < 3 ? 3 - text.length : 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i < blanks; ++i)
        name[at++] = '0';
    for (uint32_t i = 0; i < text.length && at < 3; ++i)
        name[at++] = text.data[i];
    const char suffix[] = "_PANA";
    for (uint32_t i = 0; suffix[i] != '\0' && at < 8; ++i)
        name[at++] = suffix[i];
    name[at] = '\0';
}

// `otherFailure`: why the last creation failed that did not fail on a name already taken;
// empty when none did.
[[noreturn]] static void failNoFreeFolder(int32_t code, ReportText& otherFailure) {
    ReportText detail;
    if (otherFailure.length == 0) {
        detail.text("no free output folder from \"100_PANA\" to \"998_PANA\" could be made");
    } else {
        detail.text("no output folder from \"100_PANA\" to \"998_PANA\" could be made: ");
        detail.text(otherFailure.terminated());
    }
    failRun(code, detail.terminated());
}

static char enteredFolder[9];

const char* enteredOutputFolder() {
    return enteredFolder;
}

void enterOutputFolder() {
    char(&name)[9] = enteredFolder;
    int32_t folderNumber = firstFolderNumber;
    int32_t outcome;
    ReportText otherFailure;
    do {
        composeFolderName(folderNumber, name);
        makeDirectory(name);
        outcome = takeIoResult();
        // Any failure moves the search on to the next number. A reason other than a taken name is
        // kept for the final message, since later names that are merely taken would hide it.
        if (outcome != 0 && outcome != codeAlreadyExists) {
            otherFailure.length = 0;
            otherFailure.text(failureReason(outcome));
        }
        // Already one past the name just tried, so use `name` after the loop, not this number.
        ++folderNumber;
    } while (outcome != 0 && folderNumber != endFolderNumber);
    if (outcome != 0) failNoFreeFolder(outcome, otherFailure);
    changeDirectory(name);
    checkIo();
}
