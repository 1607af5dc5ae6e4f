#include "layout/typeset_flow.h"

#include "fileio/io_codes.h"
#include "fileio/run_end.h"
#include "fileio/text_file.h"
#include "font/strip_font.h"
#include "layout/paragraph_breaking.h"
#include "layout/text_flow.h"
#include "page/finished_pages.h"
#include "settings/settings_file.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t carriageReturn = 13;

// The keeping rules (headings, empty lines, single lines) hold in columns of this many lines
// or more.
constexpr int64_t linesForKeepingRules = 8;

TextFile text;
HeldParagraph held;
SetLine lines[heldParagraphBytes];
SetLine linesAhead[heldParagraphBytes]; // the rest of a paragraph set for the next column
bool previousWasEmpty;                  // the paragraph placed last was an empty line

bool textHasEnded() {
    return atEndOfFile(text);
}

// ---- where lines and pages go: the page pipeline, and the plain flow's turn of the page ----

int32_t placeAt(const ShortString& piece, int32_t penX) {
    return placeLine(piece, penX, flowState.penY);
}

void moveToNextColumn() {
    moveToNextColumn(text); // finishes the page after the last column (layout/text_flow.h)
}

// ---- the column ----

int32_t widthOfColumn(int column) {
    return int32_t(settings.columnRight[column - 1]) - int32_t(settings.columnLeft[column - 1]) + 1;
}

int nextColumn() {
    return flowState.column < settings.columnsPerPage ? flowState.column + 1 : 1;
}

// The lines that pass the bottom test from penY on, down the column.
int64_t linesFrom(int32_t penY) {
    const int64_t lowest = int64_t(settings.textBottom) - stripFont.fontHeight + 1; // top row
    if (penY > lowest) return 0;
    if (settings.lineSpacing == 0) return INT32_MAX;
    return (lowest - penY) / settings.lineSpacing + 1;
}

void moveDownALine() {
    const int64_t below = int64_t(flowState.penY) + settings.lineSpacing;
    flowState.penY = int32_t(below < INT32_MAX ? below : INT32_MAX);
    flowState.penX = settings.columnLeft[flowState.column - 1];
}

// ---- the paragraph held ----

// Reads the paragraph on into the held bytes: up to its CR (read, not held), the text's end, or
// until the held bytes are full. With HYPHENS a soft hyphen is kept as a mark on the byte
// before it. The bytes already in the text's buffer are taken straight from it, as the plain flow
// does.
void readParagraphBytes() {
    const bool hyphens = (settings.typesetting & typesetHyphens) != 0;
    uint8_t* bytes = held.bytes;
    uint8_t* marks = held.softHyphenAfter;
    int32_t length = held.length;
    auto take = [&](uint8_t c) {
        if (hyphens && c == typesetSoftHyphen) {
            if (length > 0) marks[length - 1] = 1;
            return;
        }
        bytes[length] = c;
        marks[length] = 0;
        ++length;
    };
    held.complete = false;
    while (length < heldParagraphBytes) {
        uint32_t position = text.readPosition;
        const uint32_t filled = text.fillCount;
        if (position < filled && pendingIoError == 0) {
            const uint8_t* buffered = text.buffer;
            while (position < filled && length < heldParagraphBytes) {
                const uint8_t c = buffered[position++];
                if (c == carriageReturn) {
                    held.complete = true;
                    break;
                }
                take(c);
            }
            text.readPosition = position;
            if (held.complete) break;
            continue;
        }
        if (textHasEnded()) {
            held.complete = true;
            break;
        }
        const uint8_t c = readChar(text);
        if (pendingIoError != 0) checkIo();
        if (c == carriageReturn) {
            held.complete = true;
            break;
        }
        take(c);
    }
    held.length = length;
}

void startParagraph() {
    held.bytes[0] = typesetBlank;
    held.bytes[1] = typesetBlank;
    held.softHyphenAfter[0] = held.softHyphenAfter[1] = 0;
    held.length = 2;
    readParagraphBytes();
}

// Moves the held bytes from `from` on to the front, to be set again with the bytes after them.
void keepHeldFrom(int32_t from) {
    const auto kept = size_t(held.length - from);
    std::memmove(held.bytes, held.bytes + from, kept);
    std::memmove(held.softHyphenAfter, held.softHyphenAfter + from, kept);
    held.length = int32_t(kept);
}

// A paragraph of nothing but blanks, no-break spaces and invisible codes: an empty line.
bool heldIsEmptyLine() {
    for (int32_t k = 0; k < held.length; ++k) {
        const uint8_t c = held.bytes[k];
        if (c >= 32 && !isTypesetSpace(c)) return false;
    }
    return true;
}

// ---- one line ----

// Places a line at the pen: as it is, or widened to `width` by its blanks between words.
void placeSetLine(const SetLine& line, int32_t width, bool lastOfParagraph) {
    const uint8_t* bytes = held.bytes;
    ShortString piece;
    int32_t x = flowState.penX;
    const bool mayWiden = (settings.typesetting & typesetJustify) != 0 && !lastOfParagraph &&
                          line.kind != LineEnd::cut;
    int32_t first = line.start; // the blanks between first and after are those between words
    int32_t after = line.end;
    int32_t gaps = 0;
    int32_t extra = 0;
    if (mayWiden) {
        while (first < after && isTypesetSpace(bytes[first]))
            ++first;
        while (after > first && isTypesetSpace(bytes[after - 1]))
            --after;
        for (int32_t k = first; k < after; ++k)
            gaps += isTypesetSpace(bytes[k]) ? 1 : 0;
        if (gaps > 0) extra = width - setLineWidth(held, line);
    }
    if (extra <= 0) { // as it is, in one piece
        piece.length = uint8_t(line.end - line.start);
        std::memcpy(piece.bytes, bytes + line.start, piece.length);
        if (line.kind == LineEnd::softHyphen) piece.append(typesetHyphen);
        flowState.penX = placeAt(piece, x);
        return;
    }
    int32_t gap = 0;
    for (int32_t k = line.start; k < line.end; ++k) {
        piece.append(bytes[k]);
        if (k < first || k >= after || !isTypesetSpace(bytes[k])) continue;
        // Gap `gap` of `gaps` gets its share: the extra pixels spread by whole pixels, the
        // shares differing by one at most.
        const auto share =
            int32_t((int64_t(gap + 1) * extra) / gaps - (int64_t(gap) * extra) / gaps);
        ++gap;
        if (share == 0) continue;
        x = placeAt(piece, x) + share;
        piece.clear();
    }
    if (line.kind == LineEnd::softHyphen) piece.append(typesetHyphen);
    flowState.penX = placeAt(piece, x);
}

void placeLines(int32_t count, int32_t width, int32_t lastLine) {
    for (int32_t i = 0; i < count; ++i) {
        placeSetLine(lines[i], width, i == lastLine);
        moveDownALine();
    }
}

// ---- the paragraph ----

// Sets the paragraph that begins at the text's position and places its lines, column by column.
void setParagraph() {
    startParagraph();
    const bool keepingRules = linesFrom(settings.textTop) >= linesForKeepingRules;
    bool opening = true; // the lines still to place open the paragraph
    int32_t placed = 0;  // lines of the paragraph placed
    int32_t from = 0;
    for (;;) {
        const LineMeasure measure{widthOfColumn(flowState.column), settings.typesetting};
        const int32_t count = breakParagraph(held, from, opening, measure, lines);
        const int64_t room = linesFrom(flowState.penY);
        const bool atTop = flowState.penY == settings.textTop;
        if (held.complete && opening && keepingRules) {
            const bool empty = heldIsEmptyLine();
            if (empty && (room == 0 || atTop)) { // an empty line never opens a column
                previousWasEmpty = true;
                return;
            }
            if (count == 1 && previousWasEmpty && room == 1 && !textHasEnded()) {
                moveToNextColumn(); // a heading goes with the text after it
                continue;
            }
        }
        if (room == 0) {
            moveToNextColumn();
            continue;
        }
        if (!held.complete && count <= 1 && from > 0) { // nothing more to place before more is read
            keepHeldFrom(from);
            from = 0;
            readParagraphBytes();
            continue;
        }
        if (!held.complete && count == 0) { // held bytes of blanks alone, the break of a line
            held.length = 0;
            readParagraphBytes();
            continue;
        }
        // A paragraph not complete holds its last line back, to set it with what follows.
        const int32_t ready = held.complete || count <= 1 ? count : count - 1;
        if (ready <= room) {
            placeLines(ready, measure.width, held.complete ? count - 1 : -1);
            if (held.complete) {
                previousWasEmpty = opening && heldIsEmptyLine();
                return;
            }
            keepHeldFrom(lines[ready - 1].next);
            from = 0;
            opening = false;
            placed += ready;
            readParagraphBytes();
            continue;
        }
        // The column ends inside the paragraph.
        auto here = int32_t(room);
        if (keepingRules && placed + count >= 4) {
            if (opening && here == 1) {
                here = 0; // no single first line at a column's foot
            } else if (held.complete) {
                const int32_t nextWidth = widthOfColumn(nextColumn());
                const int32_t after =
                    nextWidth == measure.width
                        ? count - here
                        : breakParagraph(held, lines[here - 1].next, false,
                                         {nextWidth, settings.typesetting}, linesAhead);
                if (after == 1) here = opening && here == 2 ? 0 : here - 1; // nor a last one
            }
        }
        placeLines(here, measure.width, -1);
        if (here > 0) {
            from = lines[here - 1].next;
            opening = false;
            placed += here;
        }
        moveToNextColumn();
    }
}

} // namespace

void typesetText() {
    assignFile(text, "text.txt", "text file");
    openForReading(text);
    checkIo();
    requireSingleByteText(text); // before the first page makes the output folder
    previousWasEmpty = false;
    while (!textHasEnded())
        setParagraph();
    closeFile(text);
    checkIo();
}
