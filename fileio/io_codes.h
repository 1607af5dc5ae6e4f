// Error codes of the file-access layer and of the run as a whole. File failures carry the
// Windows code of the failure on every platform, so a report reads the same wherever it ran;
// the layer adds a few codes of its own, and the run adds codes for refused inputs.
#pragma once

#include <cstdint>

enum IoCode : int32_t {
    codeNone = 0,
    codeFileNotFound = 2,
    codePathNotFound = 3,
    codeTooManyOpenFiles = 4,
    codeAccessDenied = 5,
    codeInvalidHandle = 6,
    codeDeviceFailure = 31,
    codeFileInUse = 32,
    codeInvalidParameter = 87,
    codeDiskFull = 112,
    codeInvalidName = 123, // Windows only: a name with characters no file name may hold
    codeAlreadyExists = 183,
    codeNameTooLong = 206,
    codeDeviceIoError = 1117,

    codeShortRead = 100,       // a block read delivered fewer bytes than asked for
    codeFileNotAssigned = 102, // the file variable was never bound to a name
    codeFileNotOpen = 103,     // positioning or closing a closed file
    codeNotOpenForReading = 104,
    codeNotOpenForWriting = 105,
    codeBadSetting = 106,        // a settings value that does not convert
    codeNoRoomForLine = 107,     // the text area cannot hold a single line
    codeFontTooLarge = 108,      // a glyph that does not fit a cell
    codePageEncoder = 109,       // the image encoder of a page format failed (out of memory)
    codeNotSingleByteText = 110, // "text.txt" is plainly UTF-8 or UTF-16, not single-byte text
    codeSeekFailed = 156,        // the position of a block file cannot be set
};

// Plain words for a code, for the report's detail line; never null.
const char* describeIoCode(int32_t code);
