/*
 * Buffers a file's bytes for reading one by one or by line, writes text straight through, and can
 * refuse a text in a multi-byte encoding before it is used. Reading keeps one window: bytes from
 * readPosition up to fillCount are still to be delivered, and the next system read waits until
 * they are used up. A failed call goes to failIo, and the reading loops stop while pendingIoError
 * is set. The encoding check has to come after opening and before the first byte is taken, because
 * it judges the buffer from its start.
 */
#include "fileio/text_file.h"

#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"

#include <cstring>

static void resetBuffer(TextFile& file) {
    file.readPosition = 0;
    file.fillCount = 0;
    file.endOfFileSeen = false;
}

void openForReading(TextFile& file) {
    // The window is reset only when the open succeeds; buffer bytes need no clearing, since
    // nothing at or past fillCount is delivered.
    if (openAfresh(file, OpenMode::readOnly, true, false)) resetBuffer(file);
}

void createForWriting(TextFile& file) {
    if (openAfresh(file, OpenMode::create, false, true)) resetBuffer(file);
}

// Makes the buffer hold the next byte when the file has one; false when it has none.
static bool fillIfUsedUp(TextFile& file) {
    if (file.readPosition < file.fillCount) return true;
    if (file.endOfFileSeen || !readyForTransfer(file, true)) return false;
    uint32_t done = 0;
    int32_t code = platform::readBytes(file.handle, file.buffer, TextFile::bufferSize, &done);
    file.readPosition = 0;
    file.fillCount = done;
    // The window is emptied on failure, so no stale byte can be delivered afterwards.
    if (code != 0) {
        failIo(code, IoOperation::read, file);
        file.fillCount = 0;
        return false;
    }
    // A successful read of no bytes marks the end, and the mark stays until the file is opened
    // again, so later calls do not ask the system.
    if (done == 0) file.endOfFileSeen = true;
    return done != 0;
}

bool atEndOfFileAfterBuffer(TextFile& file) {
    if (file.readPosition < file.fillCount) return false;
    if (file.endOfFileSeen) return true;
    requireBound(file);
    if (!file.isOpen) return true;
    uint64_t position = 0;
    uint64_t size = 0;
    int32_t code = platform::queryPosition(file.handle, &position);
    if (code == 0) code = platform::querySize(file.handle, &size);
    if (code != 0) {
        failIo(code, IoOperation::read, file);
        return true;
    }
    // The system's position lies after everything buffered, so this comparison holds only once the
    // buffer is used up. For 70000 bytes, the first fill leaves it at 65536, not the end; the
    // second leaves it at 70000, the end, without a further read.
    return position >= size;
}

uint8_t readCharAfterBuffer(TextFile& file) {
    // A 0 returned here looks the same as a stored zero byte; only atEndOfFile tells them apart.
    if (pendingIoError != 0 || !fillIfUsedUp(file)) return 0;
    return file.buffer[file.readPosition++];
}

bool atEndOfLine(TextFile& file) {
    // The result can be ignored: a fill that brings nothing leaves the window empty, which the
    // next check reports as a line end.
    if (pendingIoError == 0) fillIfUsedUp(file);
    if (file.readPosition >= file.fillCount) return true;
    return file.buffer[file.readPosition] == 13;
}

void readLineText(TextFile& file, ShortString& text, int maxLength) {
    text.clear();
    if (pendingIoError != 0) return;
    // atEndOfLine has just made sure that a byte is buffered, so it can be indexed directly. With
    // maxLength above 255 the text never reaches the limit: the rest of the line is consumed and
    // dropped.
    while (text.length < maxLength && pendingIoError == 0 && !atEndOfLine(file))
        text.append(file.buffer[file.readPosition++]);
}

// Moves past the next byte when it is `byte`.
static void passByte(TextFile& file, uint8_t byte) {
    // Refilling first lets a CR that ends one buffer and the LF that starts the next count as one
    // line end.
    if (pendingIoError == 0 && fillIfUsedUp(file) && file.buffer[file.readPosition] == byte)
        ++file.readPosition;
}

void skipLine(TextFile& file) {
    if (pendingIoError != 0) return;
    while (pendingIoError == 0 && !atEndOfLine(file))
        ++file.readPosition;
    passByte(file, 13);
    // Only one LF is passed: after CR LF LF, the second LF is the first byte of the next line.
    passByte(file, 10);
}

static void writeText(TextFile& file, const uint8_t* bytes, uint32_t count) {
    if (!readyForTransfer(file, false)) return;
    uint32_t done = 0;
    int32_t code = platform::writeBytes(file.handle, bytes, count, &done);
    // A write that succeeds but takes fewer bytes than given is reported as a full disk.
    if (code == 0 && done != count) code = codeDiskFull;
    if (code != 0) failIo(code, IoOperation::write, file);
}

void writeChars(TextFile& file, const char* chars) {
    writeText(file, reinterpret_cast<const uint8_t*>(chars), uint32_t(std::strlen(chars)));
}

void writeNumber(TextFile& file, int32_t value) {
    ReportText digits;
    digits.decimal(value);
    writeText(file, reinterpret_cast<const uint8_t*>(digits.data), digits.length);
}

void writeLineEnd(TextFile& file) {
    static const uint8_t lineEnd[2] = {13, 10};
    writeText(file, lineEnd, 2);
}

namespace {

// After a UTF-16 byte order mark: whether the units that follow look like UTF-16 text.
bool looksLikeUtf16(const uint8_t* units, uint32_t count, bool littleEndian) {
    constexpr uint32_t unitsLookedAt = 256;
    constexpr int mostHighBytes = 4;
    uint8_t highBytes[mostHighBytes] = {};
    int distinct = 0;
    bool blankOrLineEnd = false;
    // An odd byte at the end is left out, as it makes no whole unit.
    for (uint32_t i = 0; i < unitsLookedAt && 2 * i + 1 < count; ++i) {
        const uint8_t high = units[2 * i + (littleEndian ? 1 : 0)];
        const uint8_t low = units[2 * i + (littleEndian ? 0 : 1)];
        if (high == 0 && (low == 32 || low == 13 || low == 10)) blankOrLineEnd = true;
        bool seen = false;
        for (int k = 0; k < distinct; ++k)
            seen = seen || highBytes[k] == high;
        if (seen) continue;
        // A fifth different high byte settles it: single-byte letters read in pairs soon vary that
        // much, while Russian UTF-16 mostly needs just 04 and 00.
        if (distinct == mostHighBytes) return false;
        highBytes[distinct++] = high;
    }
    return blankOrLineEnd;
}

// The length of the UTF-8 sequence that `lead` begins and the range its second byte must be
// in (RFC 3629's table: the ranges keep out overlong forms, surrogates and code points past
// U+10FFFF); 0 for a byte no sequence begins with. The later bytes are 80 to BF.
int utf8SequenceLength(uint8_t lead, uint8_t& secondLow, uint8_t& secondHigh) {
    secondLow = 0x80;
    secondHigh = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms; they fall through to 0,
    // as do stray bytes 80 to BF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether the bytes are UTF-8 throughout with at least utf8SequencesNeeded multi-byte
// sequences; a sequence cut by their end is taken as it begins.
bool plainlyUtf8(const uint8_t* bytes, uint32_t count) {
    int sequences = 0;
    for (uint32_t at = 0; at < count;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        uint8_t secondLow = 0;
        uint8_t secondHigh = 0;
        const int length = utf8SequenceLength(bytes[at], secondLow, secondHigh);
        if (length == 0) return false;
        for (int k = 1; k < length; ++k) {
            // The cut sequence is not counted: 15 whole ones and a cut one give false.
            if (at + k >= count) return sequences >= utf8SequencesNeeded;
            const uint8_t next = bytes[at + k];
            const uint8_t low = k == 1 ? secondLow : uint8_t(0x80);
            const uint8_t high = k == 1 ? secondHigh : uint8_t(0xBF);
            if (next < low || next > high) return false;
        }
        at += uint32_t(length);
        ++sequences;
    }
    // Pure ASCII has no sequences, so it is not called UTF-8.
    return sequences >= utf8SequencesNeeded;
}

} // namespace

const char* plainMultiByteEncoding(const uint8_t* bytes, uint32_t count) {
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return "UTF-8 (it begins with a byte order mark)";
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE &&
        looksLikeUtf16(bytes + 2, count - 2, true))
        return "UTF-16 (little-endian, with a byte order mark)";
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF &&
        looksLikeUtf16(bytes + 2, count - 2, false))
        return "UTF-16 (big-endian, with a byte order mark)";
    if (plainlyUtf8(bytes, count < encodingSniffLength ? count : encodingSniffLength))
        return "UTF-8 (without a byte order mark)";
    return nullptr;
}

// Reads on until the buffer holds `count` bytes or the file has ended.
static void fillAtLeast(TextFile& file, uint32_t count) {
    // One read may deliver less than asked, hence the loop; new bytes go behind those already
    // held. `count` must not exceed bufferSize: a full buffer would ask for 0 bytes and be taken
    // for the end of the file.
    while (file.fillCount < count && !file.endOfFileSeen && readyForTransfer(file, true)) {
        uint32_t done = 0;
        const int32_t code = platform::readBytes(file.handle, file.buffer + file.fillCount,
                                                 TextFile::bufferSize - file.fillCount, &done);
        if (code != 0) {
            failIo(code, IoOperation::read, file);
            return;
        }
        if (done == 0) file.endOfFileSeen = true;
        file.fillCount += done;
    }
}

void requireSingleByteText(TextFile& file) {
    // Once a byte has been consumed, the buffer may no longer hold the file's start, so nothing is
    // judged.
    if (pendingIoError != 0 || file.readPosition != 0) return;
    fillAtLeast(file, encodingSniffLength);
    checkIo();
    const char* encoding = plainMultiByteEncoding(file.buffer, file.fillCount);
    if (encoding == nullptr) return;
    ReportText detail;
    detail.text(file.role).text(" \"").shown(file.name.bytes, file.name.length);
    detail.text("\" is ").text(encoding).text(", not single-byte text: ");
    detail.text("convert the original book with veltrana-text or veltrana-book");
    // failRun does not return, so the local `detail` outlives its use.
    failRun(codeNotSingleByteText, detail.terminated());
}
