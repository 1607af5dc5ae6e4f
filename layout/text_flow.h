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

// Ends the run when not even one line fits between textTop and textBottom, which would
// otherwise make page after page without end. Needs the font loaded.
void requireRoomForALine();

// Lays out the whole text. Writes every page but the last, which it leaves in the raster.
void flowText();
