// File variables, the pending-error model and block files.
//
// No operation returns a failure. A failing operation leaves a code in `pendingIoError`, and
// while a code is pending every file operation does nothing (the exceptions say so below). The
// caller places `checkIo` after each statement that touches a file, which turns a pending code
// into a run error; the few callers that decide for themselves take the code with
// `takeIoResult`. The layer remembers what failed on which file, for the report's detail line.
#pragma once

#include "fileio/platform.h"
#include "fileio/short_string.h"

#include <cstdint>

struct FileVariable {
    ShortString name;
    const char* role = "file"; // what the file is to the user, for the detail line
    platform::Handle handle = platform::noHandle;
    bool bound = false;
    bool isOpen = false;
    bool canRead = false;
    bool canWrite = false;
};

struct BlockFile : FileVariable {
    uint32_t recordSize = 1; // positions and counts are in records of this many bytes
};

enum class IoOperation : uint8_t {
    none,
    open,
    create,
    read,
    write,
    setPosition,
    queryPosition,
    close,
    makeFolder,
    enterFolder,
};

extern int32_t pendingIoError;

// One block file for the font loader and then every page image.
extern BlockFile sharedBlockFile;

// What set the pending code, for the report: the operation, the file's role and its name, and
// the system's own words when the code stands in for an error that has none of its own.
struct IoFailure {
    IoOperation operation;
    const char* role;
    ShortString name;
    char systemReason[96]; // empty when the code's own words say it
};
extern IoFailure lastIoFailure;
// Plain words for the failure recorded last, which left `code`.
const char* failureReason(int32_t code);

// Records a failure unless one is already pending. For the layer and its close relatives
// (buffered readers built on it).
void failIo(int32_t code, IoOperation operation, const FileVariable& file);

// Binds a name (cut to 255 characters) and marks the variable closed. Acts even while a code
// is pending.
void assignFile(FileVariable& file, const char* name, const char* role);
void assignFile(FileVariable& file, const ShortString& name, const char* role);

// Opens an existing file for reading and writing; a read-only file fails with code 5.
void openForReading(BlockFile& file, uint32_t recordSize);
// Opens an existing file for reading only, so that a read-only file opens too.
void openForReadingOnly(BlockFile& file, uint32_t recordSize);
// Creates the file or cuts it to length 0; open for reading and writing.
void createForWriting(BlockFile& file, uint32_t recordSize);
void closeFile(FileVariable& file);

// Reads count records; fewer than asked for is code 100 (the bytes that came are in buffer).
void readBlock(BlockFile& file, void* buffer, uint32_t count);
// One read of at most count records that may deliver fewer; for buffered readers, which decide
// themselves when running out of bytes is an error. Gives the bytes read.
uint32_t readAvailable(BlockFile& file, void* buffer, uint32_t count);
// Writes count records; a write the system completes short is a full disk (code 112).
void writeBlock(BlockFile& file, const void* buffer, uint32_t count);
// Sets the position to recordNumber records; a negative offset gives code 156.
void seekTo(BlockFile& file, int32_t recordNumber);
// The position in records. Acts even while a code is pending.
int32_t filePosition(BlockFile& file);

// Both always act and always leave their own outcome pending: 0 or the system's code.
void makeDirectory(const char* name);
void changeDirectory(const char* name);

// A pending code becomes a run error; otherwise nothing.
void checkIo();
// Gives the pending code and clears it.
int32_t takeIoResult();

// Shared by the text files: opens the bound file afresh (closing it first when open) as an
// existing file or a new empty one, an empty name standing for the standard stream, and marks
// the directions it may be used in. False, with the code pending, when that fails.
enum class OpenMode { readOnly, readWrite, create };
bool openAfresh(FileVariable& file, OpenMode mode, bool reading, bool writing);
// Shared by the text files: the misuse tests every transfer makes before it acts.
bool readyForTransfer(FileVariable& file, bool reading);
// Ends the run with code 102 when the variable was never bound.
void requireBound(const FileVariable& file);
