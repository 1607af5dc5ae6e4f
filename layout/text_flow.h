// The text flow: reads "text.txt" byte by byte and lays it out in lines, columns 1 to
// columnsPerPage of the settings (eight unless the settings say fewer) a page, and as many
// pages as it takes.
//
// A carriage return ends a paragraph, and every paragraph begins with an indent of two blanks.
// A line gathers bytes while they fit the column (and while it holds fewer than 255); the byte
// that does not fit closes it, the line is broken after its last blank (a blank at its very
// start is no break; with no blank the whole line goes out) and the rest, followed by that
// byte, begins the next line. Every other byte, line feeds and tabs included, is an ordinary
// glyph byte. A line is placed while its marker row, penY + fontHeight - 1, lies at or above
// textBottom; otherwise the flow moves to the next column, and after the last one in use to a new
// page.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

// The layout cursor of the text flow.
struct FlowState {
    int32_t penX;            // left edge of the next glyph
    int32_t penY;            // top glyph row of the current line
    uint8_t column;          // 1 to 8
    int32_t pageNumber;      // the page being composed; names its file
    ShortString pendingLine; // gathered for the current line, not yet drawn
    uint16_t pendingWidth;   // the advance widths of pendingLine added up
    uint8_t lineClosed;      // 1 once the current line takes no further byte
    uint8_t currentChar;     // the byte read last; a byte that closes a line starts the next
};

extern FlowState flowState;

// Sets the layout cursor to the top of column 1 of page 1, with the paragraph indent pending.
// Needs the settings read and the font loaded.
void startFlowState();

// Ends the run when not even one line fits between textTop and textBottom, which would
// otherwise make page after page without end. Needs the font loaded.
void requireRoomForALine();

// Lays out the whole text, handing each line and each finished page to the page pipeline
// (page/finished_pages.h). The last page is not finished here: the run finishes it. With a
// typesetting word on settings line 40 the typeset flow does it (layout/typeset_flow.h).
void flowText();

struct TextFile;
// Moves the pen to the top of the next column, or after the last column in use finishes the
// page and goes on to column 1 of the next; `textRead` is the text, for the progress line.
void moveToNextColumn(TextFile& textRead);
