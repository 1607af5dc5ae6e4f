// Glyph drawing: copies the ink of each glyph cell onto the page at the pen and moves the pen
// right by the glyph's advance. Ink is only ever added, and only inside the page: pixels that
// would fall outside it are dropped.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

// Draws the line at (flowState.penX, flowState.penY), the glyphs' top row on penY, and advances
// penX by the widths of its bytes.
void drawLine(ShortString line);

// The same into any page raster (bottom row first, as PageRaster) at the given pen, touching no
// shared record but the font; gives the pen's x after the line. Safe on a thread of its own
// while the font stays as it is.
int32_t drawLineInto(uint8_t* page, const ShortString& line, int32_t penX, int32_t penY);
// The pen's x after the line, without drawing it: penX plus the widths of its bytes.
int32_t penAfterLine(const ShortString& line, int32_t penX);
