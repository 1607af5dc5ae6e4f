/*
 * Turns an error code into fixed words by searching a small constant table from the top.
 * failureReason in the file layer falls back on it when the system supplied no words of its own.
 */
#include "fileio/io_codes.h"

namespace {
struct CodeText {
    int32_t code;
    const char* text;
};

// Row order does not matter while each code appears once. A code added to IoCode needs a row here,
// or it reads as "system error".
constexpr CodeText codeTexts[] = {
    {codeFileNotFound, "file not found"},
    {codePathNotFound, "folder not found"},
    {codeTooManyOpenFiles, "too many open files"},
    {codeAccessDenied, "access denied"},
    {codeInvalidHandle, "no such file handle"},
    {codeDeviceFailure, "the device does not work"},
    {codeFileInUse, "in use by another process"},
    {codeInvalidParameter, "invalid name or argument"},
    {codeDiskFull, "disk full"},
    {codeInvalidName, "not a valid file name"},
    {codeAlreadyExists, "a file or folder of that name exists"},
    {codeNameTooLong, "name too long"},
    {codeDeviceIoError, "device input/output error"},
    {codeShortRead, "the file ends early"},
    {codeFileNotAssigned, "file not assigned"},
    {codeFileNotOpen, "file not open"},
    {codeNotOpenForReading, "file not open for reading"},
    {codeNotOpenForWriting, "file not open for writing"},
    {codeBadSetting, "value does not convert"},
    {codeNoRoomForLine, "no room for a line"},
    {codeFontTooLarge, "glyph larger than a cell"},
    {codePageEncoder, "the page could not be encoded"},
    {codeNotSingleByteText, "not single-byte text"},
    {codeSeekFailed, "position cannot be set"},
};
} // namespace

const char* describeIoCode(int32_t code) {
    // 112 gives "disk full"; 0 has no row and falls through to the general words.
    for (const CodeText& entry : codeTexts)
        if (entry.code == code) return entry.text;
    return "system error";
}
