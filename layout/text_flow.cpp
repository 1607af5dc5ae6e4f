#include "layout/text_flow.h"

#include "layout/typeset_flow.h"

#include "fileio/io_codes.h"
#include "fileio/progress_line.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "fileio/text_file.h"
#include "font/strip_font.h"
#include "page/finished_pages.h"
#include "settings/settings_file.h"

#include <climits>
#include <cstring>

FlowState flowState;

namespace {

TextFile text;

// In 64 bits: a font's height is taken as it stands and may lie far below zero.
int64_t bottomRowOfLineAt(int32_t penY) {
    return int64_t(penY) + stripFont.fontHeight - 1;
}

void placeLineAtPen(const ShortString& line) {
    flowState.penX = placeLine(line, flowState.penX, flowState.penY);
}

bool textHasEnded() {
    return atEndOfFile(text);
}

bool lineFitsAtPen() {
    return bottomRowOfLineAt(flowState.penY) <= settings.textBottom;
}

int32_t columnWidth() {
    const int c = flowState.column - 1;
    return int32_t(settings.columnRight[c]) - int32_t(settings.columnLeft[c]) + 1;
}

uint16_t indentWidth() {
    return uint16_t(2 * stripFont.advanceWidth[32]);
}

// The pending line holds nothing to place as a line of its own: nothing at all, or the bare
// paragraph indent that a final CR leaves.
bool pendingIsBare() {
    const ShortString& pending = flowState.pendingLine;
    return pending.length == 0 || pending.equals("  ");
}

void appendToPending(uint8_t byte) {
    flowState.pendingLine.append(byte);
    flowState.pendingWidth = uint16_t(flowState.pendingWidth + stripFont.advanceWidth[byte]);
}

// The line's state stays in locals while it gathers: this loop runs for every byte of the text.
// Bytes already in the text's buffer, with no code pending, are taken straight from it: for
// them the end of the text cannot be reached, no read is made and no code can arise, so the
// general step below would do the same with every test answered alike.
void gatherLine() {
    const int32_t limit = columnWidth();
    ShortString& pending = flowState.pendingLine;
    uint32_t length = pending.length;
    uint16_t width = flowState.pendingWidth;
    uint8_t byte = flowState.currentChar;
    uint8_t closed = 0;
    for (;;) {
        uint32_t position = text.readPosition;
        const uint32_t filled = text.fillCount;
        if (position < filled && pendingIoError == 0) {
            const uint8_t* buffered = text.buffer;
            const uint8_t* advanceWidth = stripFont.advanceWidth;
            uint8_t* gathered = pending.bytes;
            while (position < filled) {
                byte = buffered[position++];
                const uint8_t advance = advanceWidth[byte];
                if (byte == 13 || int32_t(width) + advance > limit ||
                    length == ShortString::capacity) {
                    closed = 1;
                    break;
                }
                width = uint16_t(width + advance);
                gathered[length++] = byte;
            }
            text.readPosition = position;
            if (closed != 0) break;
            continue;
        }
        if (textHasEnded()) break;
        byte = readChar(text);
        if (pendingIoError != 0) checkIo(); // the check is a call: made only with a code pending
        const uint8_t advance = stripFont.advanceWidth[byte];
        if (byte == 13 || int32_t(width) + advance > limit || length == ShortString::capacity) {
            closed = 1;
            break;
        }
        width = uint16_t(width + advance);
        pending.bytes[length++] = byte;
    }
    pending.length = uint8_t(length);
    flowState.pendingWidth = width;
    flowState.currentChar = byte;
    flowState.lineClosed = closed;
}

// Where the line breaks: after its last blank, not counting a blank in position 1; the whole
// line when it has none, or when it ended with its paragraph or with its text.
int breakIndex() {
    const ShortString& pending = flowState.pendingLine;
    const bool lineEnded =
        flowState.currentChar == 13 || (flowState.lineClosed == 0 && textHasEnded());
    int i = pending.length;
    if (lineEnded) return i;
    while (i > 1 && pending.at(i) != 32)
        --i;
    return i;
}

// Cuts bytes 1 to `breakAt` from the front of the pending line into `line`.
void cutFrontOfPending(int breakAt, ShortString& line) {
    ShortString& pending = flowState.pendingLine;
    const int taken = breakAt <= 1 ? pending.length : breakAt;
    line.length = uint8_t(taken);
    std::memcpy(line.bytes, pending.bytes, size_t(taken));
    std::memmove(pending.bytes, pending.bytes + taken, size_t(pending.length - taken));
    pending.length = uint8_t(pending.length - taken);
}

void carryOver() {
    ShortString& pending = flowState.pendingLine;
    if (flowState.currentChar == 13 && flowState.lineClosed == 1) {
        pending.assign("  ");
        flowState.pendingWidth = indentWidth();
        return;
    }
    flowState.pendingWidth = 0;
    for (int k = 1; k <= pending.length; ++k)
        flowState.pendingWidth =
            uint16_t(flowState.pendingWidth + stripFont.advanceWidth[pending.at(k)]);
    if (flowState.lineClosed == 1) appendToPending(flowState.currentChar);
}

void moveDownALine() {
    flowState.lineClosed = 0;
    // Under a font of no glyph rows every line fits; the pen then stops at the largest y.
    const int64_t below = int64_t(flowState.penY) + settings.lineSpacing;
    flowState.penY = int32_t(below < INT32_MAX ? below : INT32_MAX);
    flowState.penX = settings.columnLeft[flowState.column - 1];
}

void placeNextLine() {
    gatherLine();
    ShortString line;
    cutFrontOfPending(breakIndex(), line);
    placeLineAtPen(line);
    carryOver();
    moveDownALine();
}

// Text left over when the input has ended goes out as one more ordinary line.
void placePendingAsLine() {
    ShortString line;
    cutFrontOfPending(flowState.pendingLine.length, line);
    flowState.pendingWidth = 0;
    placeLineAtPen(line);
    moveDownALine();
}

// Fills the current column; true when the text is fully placed.
bool fillColumn() {
    while (lineFitsAtPen()) {
        if (!textHasEnded()) {
            placeNextLine();
        } else if (!pendingIsBare()) {
            placePendingAsLine();
        } else {
            placeLineAtPen(flowState.pendingLine);
            return true;
        }
    }
    if (textHasEnded() && pendingIsBare()) {
        placeLineAtPen(flowState.pendingLine); // below the bottom, as a final CR's indent may be
        return true;
    }
    return false;
}

} // namespace

void moveToNextColumn(TextFile& textRead) {
    flowState.penY = settings.textTop;
    if (flowState.column < settings.columnsPerPage) {
        ++flowState.column;
    } else {
        pageFinished(flowState.pageNumber);
        ++flowState.pageNumber;
        noteProgress(flowState.pageNumber - 1, textRead);
        flowState.column = 1;
    }
    flowState.penX = settings.columnLeft[flowState.column - 1];
}

void startFlowState() {
    flowState.penX = settings.columnLeft[0];
    flowState.penY = settings.textTop;
    flowState.pendingLine.assign("  ");
    flowState.pendingWidth = uint16_t(2 * stripFont.advanceWidth[32]);
    flowState.lineClosed = 0;
    flowState.pageNumber = 1;
    flowState.column = 1;
}

void requireRoomForALine() {
    if (bottomRowOfLineAt(settings.textTop) <= settings.textBottom) return;
    ReportText detail;
    detail.text("no line fits between textTop ").decimal(settings.textTop);
    detail.text(" and textBottom ").decimal(settings.textBottom);
    detail.text(" with a font ").decimal(stripFont.fontHeight).text(" pixels high");
    failRun(codeNoRoomForLine, detail.terminated());
}

void flowText() {
    if (settings.typesetting != 0) { // line 40: the typeset flow, a path of its own
        typesetText();
        return;
    }
    assignFile(text, "text.txt", "text file");
    openForReading(text);
    checkIo();
    requireSingleByteText(text); // before the first page makes the output folder
    while (!(textHasEnded() && pendingIsBare())) {
        if (fillColumn()) break;
        moveToNextColumn(text);
    }
    closeFile(text);
    checkIo();
}
