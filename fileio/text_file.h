// Text files: read through a buffer byte by byte or line by line, written unbuffered.
//
// Line rules: a line ends at CR (13); one LF (10) straight after that CR belongs to the line
// end. An LF anywhere else, byte 26 and byte 0 are ordinary bytes, and no byte marks the end of
// the file: the text ends where the file ends. Reading at or past the end is no error.
#pragma once

#include "fileio/file_access.h"

struct TextFile : FileVariable {
    static constexpr uint32_t bufferSize = 64 * 1024;
    uint8_t buffer[bufferSize];
    uint32_t readPosition = 0;
    uint32_t fillCount = 0;
    bool endOfFileSeen = false; // a read of the file delivered no more bytes
};

// Opens an existing file for reading only.
void openForReading(TextFile& file);
// Creates the file or cuts it to length 0; open for writing only.
void createForWriting(TextFile& file);

// The two calls the text flow makes for every byte are answered from the buffer here; only
// when it is used up do they go on to these.
uint8_t readCharAfterBuffer(TextFile& file);
bool atEndOfFileAfterBuffer(TextFile& file);

// The next byte as stored, or 0 at the end of the file.
inline uint8_t readChar(TextFile& file) {
    if (file.readPosition < file.fillCount && pendingIoError == 0)
        return file.buffer[file.readPosition++];
    return readCharAfterBuffer(file);
}
// Every byte delivered: the buffer is used up and the file position is the file size. Acts even
// while a code is pending.
inline bool atEndOfFile(TextFile& file) {
    return file.readPosition >= file.fillCount && atEndOfFileAfterBuffer(file);
}
// At the end of the file, or the next byte is CR.
bool atEndOfLine(TextFile& file);
// The bytes up to the next CR or the end, at most maxLength of them; the CR is not consumed.
void readLineText(TextFile& file, ShortString& text, int maxLength);
// Passes the rest of the line, its CR and one LF straight after it.
void skipLine(TextFile& file);

// A text that is plainly not single-byte text, judged by its first bytes: one that begins with
// UTF-8's byte order mark; one that begins with a UTF-16 byte order mark (either byte order)
// followed by 16-bit units that look like UTF-16 text: over the first 256 units their high
// bytes take at most four values (the block of one script, and 0 for blanks and line ends), and
// a blank, a CR or an LF is among them; or one without a mark whose first 64 KiB are UTF-8
// throughout, as RFC 3629 has it (no overlong form, no surrogate, nothing past U+10FFFF; a
// sequence cut by the end of those bytes aside), with at least 16 multi-byte sequences there.
// A single-byte text is valid UTF-8 only by chance (Russian in Windows-1251 never is: its
// letters, bytes C0 to FF, follow each other, where UTF-8 wants 80 to BF after them), and a
// text whose first multi-byte sequence comes after 64 KiB is not judged UTF-8. Gives the
// encoding's name, or null for a text that may be single-byte, such as a Windows-1251 text
// whose first two letters are bytes FF and FE.
const char* plainMultiByteEncoding(const uint8_t* bytes, uint32_t count);
// The bytes the judgement above looks at, and the multi-byte sequences that make UTF-8.
constexpr uint32_t encodingSniffLength = 64 * 1024;
constexpr int utf8SequencesNeeded = 16;
static_assert(encodingSniffLength <= TextFile::bufferSize);
// For a text just opened for reading: reads its start into the buffer (the bytes are then read
// as ever) and ends the run with code 110 when it is plainly not single-byte text.
void requireSingleByteText(TextFile& file);

// Each is one write of the system.
void writeChars(TextFile& file, const char* chars);
void writeNumber(TextFile& file, int32_t value);
void writeLineEnd(TextFile& file);
