// Glyph drawing: copies the ink of each glyph cell onto the page at the pen and moves the pen
// right by the glyph's advance. Ink is only ever added, and only inside the page: pixels that
// would fall outside it are dropped.
#pragma once

#include "fileio/short_string.h"

// Draws the line at (flowState.penX, flowState.penY), the glyphs' top row on penY, and advances
// penX by the widths of its bytes.
void drawLine(ShortString line);
