/*
 * Opens, reads, writes, positions and closes files through the platform calls, and keeps one
 * shared error state for all of them. A variable goes through assignFile, then an opener, which
 * reaches the system in openAfresh, then transfers, then closeFile. A failure passes through
 * failIo, which sets pendingIoError and fills lastIoFailure; later opens and transfers return at
 * once until the code is taken. checkIo takes it and hands runError a sentence built from
 * lastIoFailure. makeDirectory and changeDirectory replace a pending code instead of stopping at
 * it.
 */
#include "fileio/file_access.h"

#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"

#include <cstring>

int32_t pendingIoError = 0;
BlockFile sharedBlockFile;
IoFailure lastIoFailure = {IoOperation::none, "file", {}, {}};

// Taken at once, while the system's last failure is still the one that gave the code.
static void recordSystemReason(int32_t code) {
    // Code 0 comes from a folder call that worked. The text then becomes empty, so words from an
    // earlier failure do not linger.
    const char* reason = code != 0 ? platform::systemReason(code) : nullptr;
    size_t at = 0;
    // Copies at most 95 characters into the 96 bytes, which leaves room for the terminator.
    for (; reason != nullptr && reason[at] != '\0' && at + 1 < sizeof lastIoFailure.systemReason;
         ++at)
        lastIoFailure.systemReason[at] = reason[at];
    lastIoFailure.systemReason[at] = '\0';
}

const char* failureReason(int32_t code) {
    // The stored system words win over the table whatever `code` is, so pass only the code of the
    // failure recorded last.
    return lastIoFailure.systemReason[0] != '\0' ? lastIoFailure.systemReason
                                                 : describeIoCode(code);
}

void failIo(int32_t code, IoOperation operation, const FileVariable& file) {
    // The first failure wins. A later one changes neither the code nor the details, so both keep
    // describing the same event.
    if (pendingIoError != 0) return;
    pendingIoError = code;
    lastIoFailure.operation = operation;
    // Only the pointer is kept, so the role text has to outlive this record.
    lastIoFailure.role = file.role;
    lastIoFailure.name = file.name;
    recordSystemReason(code);
}

// Directory operations overwrite whatever is pending with their own outcome.
static void recordFolderOutcome(int32_t code, IoOperation operation, const char* name) {
    // A success stores 0 here and so drops a code left by an earlier file operation; check or take
    // that one first.
    pendingIoError = code;
    lastIoFailure.operation = operation;
    lastIoFailure.role = "folder";
    lastIoFailure.name.assign(name);
    recordSystemReason(code);
}

__attribute__((noinline)) void requireBound(const FileVariable& file) {
    if (file.bound) return;
    ReportText detail;
    detail.text("internal error: a file was used before it was given a name");
    // Goes straight to runError, past pendingIoError, so takeIoResult cannot intercept this
    // misuse.
    runError(codeFileNotAssigned,
             platform::imageOffset(reinterpret_cast<std::uintptr_t>(&requireBound)),
             detail.terminated());
}

// Leaves the record size of a block file alone, since openBlock sets it. A handle still open is
// forgotten without being closed, so closeFile belongs before a rebind.
void assignFile(FileVariable& file, const ShortString& name, const char* role) {
    file.name = name;
    file.role = role;
    file.handle = platform::noHandle;
    file.bound = true;
    file.isOpen = false;
    file.canRead = false;
    file.canWrite = false;
}

void assignFile(FileVariable& file, const char* name, const char* role) {
    ShortString text;
    text.assign(name);
    assignFile(file, text, role);
}

// Closes an open file before it is opened again; a failure of that close is the system's.
static void closeIfOpen(FileVariable& file) {
    if (!file.isOpen) return;
    int32_t code = platform::closeHandle(file.handle);
    // Marked closed even when the system reports a failure, so the same handle is not closed
    // twice.
    file.isOpen = false;
    file.handle = platform::noHandle;
    if (code != 0) failIo(code, IoOperation::close, file);
}

bool openAfresh(FileVariable& file, OpenMode mode, bool reading, bool writing) {
    if (pendingIoError != 0) return false;
    requireBound(file);
    closeIfOpen(file);
    // The close above may have left a code. The variable is closed by then and stays so.
    if (pendingIoError != 0) return false;
    const bool create = mode == OpenMode::create;
    // The standard stream is the starting value and remains when the name is empty; otherwise the
    // platform call below supplies the handle.
    platform::Handle handle = create ? platform::standardOutput() : platform::standardInput();
    if (file.name.length != 0) {
        char name[ShortString::capacity + 1];
        file.name.copyTerminated(name);
        const int32_t code = create ? platform::createAlways(name, &handle)
                                    : platform::openExisting(name,
                                                             mode == OpenMode::readOnly
                                                                 ? platform::Access::readOnly
                                                                 : platform::Access::readWrite,
                                                             &handle);
        if (code != 0) {
            failIo(code, create ? IoOperation::create : IoOperation::open, file);
            return false;
        }
    }
    // The variable changes only after success, so a failed open leaves it closed.
    file.handle = handle;
    file.isOpen = true;
    file.canRead = reading;
    file.canWrite = writing;
    return true;
}

static void openBlock(BlockFile& file, uint32_t recordSize, OpenMode mode) {
    // A size of 0 becomes 1, which keeps the division in filePosition defined. When the open
    // fails, the old size stays.
    if (openAfresh(file, mode, true, true)) file.recordSize = recordSize == 0 ? 1 : recordSize;
}

void openForReading(BlockFile& file, uint32_t recordSize) {
    openBlock(file, recordSize, OpenMode::readWrite);
}

void openForReadingOnly(BlockFile& file, uint32_t recordSize) {
    openBlock(file, recordSize, OpenMode::readOnly);
}

void createForWriting(BlockFile& file, uint32_t recordSize) {
    openBlock(file, recordSize, OpenMode::create);
}

void closeFile(FileVariable& file) {
    if (pendingIoError != 0) return;
    requireBound(file);
    // Closing a closed file is an error here, whereas closeIfOpen passes over it silently.
    if (!file.isOpen) {
        failIo(codeFileNotOpen, IoOperation::close, file);
        return;
    }
    closeIfOpen(file);
}

bool readyForTransfer(FileVariable& file, bool reading) {
    if (pendingIoError != 0) return false;
    requireBound(file);
    // isOpen is tested along with the direction because closeIfOpen leaves canRead and canWrite as
    // they were.
    if (reading && !(file.isOpen && file.canRead)) {
        failIo(codeNotOpenForReading, IoOperation::read, file);
        return false;
    }
    if (!reading && !(file.isOpen && file.canWrite)) {
        failIo(codeNotOpenForWriting, IoOperation::write, file);
        return false;
    }
    return true;
}

uint32_t readAvailable(BlockFile& file, void* buffer, uint32_t count) {
    if (!readyForTransfer(file, true)) return 0;
    uint32_t done = 0;
    int32_t code = platform::readBytes(file.handle, buffer, count * file.recordSize, &done);
    if (code != 0) failIo(code, IoOperation::read, file);
    return done;
}

void readBlock(BlockFile& file, void* buffer, uint32_t count) {
    if (pendingIoError != 0) return;
    uint32_t done = readAvailable(file, buffer, count);
    // Both sides are in bytes: 3 records of 128 need 384, so 300 give codeShortRead. A read that
    // failed outright keeps its own code.
    if (pendingIoError == 0 && done != count * file.recordSize)
        failIo(codeShortRead, IoOperation::read, file);
}

void writeBlock(BlockFile& file, const void* buffer, uint32_t count) {
    if (!readyForTransfer(file, false)) return;
    const uint32_t bytes = count * file.recordSize;
    uint32_t done = 0;
    int32_t code = platform::writeBytes(file.handle, buffer, bytes, &done);
    // Length is judged only when the system gave no code, so a real error is not turned into a
    // full disk.
    if (code == 0 && done != bytes) code = codeDiskFull;
    if (code != 0) failIo(code, IoOperation::write, file);
}

void seekTo(BlockFile& file, int32_t recordNumber) {
    if (pendingIoError != 0) return;
    requireBound(file);
    if (!file.isOpen) {
        failIo(codeFileNotOpen, IoOperation::setPosition, file);
        return;
    }
    // Multiplied unsigned, then read as signed: record -1 of size 128 gives -128, which is refused
    // without asking the system.
    const auto offset = int32_t(uint32_t(recordNumber) * file.recordSize);
    int32_t code =
        offset < 0 ? int32_t(codeSeekFailed) : platform::setPosition(file.handle, offset);
    if (code != 0) failIo(codeSeekFailed, IoOperation::setPosition, file);
}

int32_t filePosition(BlockFile& file) {
    requireBound(file);
    if (!file.isOpen) {
        failIo(codeFileNotOpen, IoOperation::queryPosition, file);
        // 0 is also the position at the start of a file, so only the pending code tells the two
        // apart.
        return 0;
    }
    uint64_t position = 0;
    int32_t code = platform::queryPosition(file.handle, &position);
    if (code != 0) {
        failIo(code, IoOperation::queryPosition, file);
        return 0;
    }
    // Rounds down to whole records: byte 300 with records of 128 is position 2.
    return int32_t(position / file.recordSize);
}

void makeDirectory(const char* name) {
    recordFolderOutcome(platform::makeDirectory(name), IoOperation::makeFolder, name);
}

void changeDirectory(const char* name) {
    recordFolderOutcome(platform::changeDirectory(name), IoOperation::enterFolder, name);
}

int32_t takeIoResult() {
    int32_t code = pendingIoError;
    // Clears the code alone. lastIoFailure stays, so checkIo can take the code first and still
    // name the file.
    pendingIoError = 0;
    return code;
}

static const char* verbFor(IoOperation operation) {
    // Without a default case, a compiler can warn when an operation is added but has no verb.
    switch (operation) {
    case IoOperation::open:
        return "open";
    case IoOperation::create:
        return "create";
    case IoOperation::read:
        return "read";
    case IoOperation::write:
        return "write";
    case IoOperation::setPosition:
        return "set the position in";
    case IoOperation::queryPosition:
        return "find the position in";
    case IoOperation::close:
        return "close";
    case IoOperation::makeFolder:
        return "create";
    case IoOperation::enterFolder:
        return "enter";
    case IoOperation::none:
        break;
    }
    return "use";
}

__attribute__((noinline)) void checkIo() {
    if (pendingIoError == 0) return;
    const int32_t code = takeIoResult();
    ReportText detail;
    // For a missing a.txt with the role "file", the pieces join to: cannot open file "a.txt": file
    // not found in /tmp, where /tmp is the current directory.
    detail.text("cannot ").text(verbFor(lastIoFailure.operation)).text(" ");
    detail.text(lastIoFailure.role).text(" \"");
    if (lastIoFailure.name.length == 0)
        detail.text(lastIoFailure.operation == IoOperation::create ? "(standard output)"
                                                                   : "(standard input)");
    else
        detail.shown(lastIoFailure.name.bytes, lastIoFailure.name.length);
    detail.text("\": ").text(failureReason(code));
    // A file that is not there: where it was looked for, which a run started from an unexpected
    // place (a zip's temporary folder, say) would not otherwise tell.
    if (lastIoFailure.operation == IoOperation::open &&
        (code == codeFileNotFound || code == codePathNotFound)) {
        char folder[4096];
        platform::currentDirectory(folder, sizeof folder);
        // An empty folder text means the system could not tell it, and the sentence then ends
        // after the reason.
        if (folder[0] != '\0')
            detail.text(" in ").shown(reinterpret_cast<const uint8_t*>(folder),
                                      uint32_t(std::strlen(folder)));
    }
    // The offset is that of this function, not of the statement that called it, so the detail text
    // has to identify the failure.
    runError(code, platform::imageOffset(reinterpret_cast<std::uintptr_t>(&checkIo)),
             detail.terminated());
}
