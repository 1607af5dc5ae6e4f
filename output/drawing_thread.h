// Drawing on a thread of its own: while the run's thread flows the text and writes page files,
// the drawing thread draws the lines it is given. Lines are queued in the order the flow places
// them and drawn in that order, so every page is exactly the page drawLineInto would make on
// the run's thread; no file is touched on the drawing thread. Part of the page pipeline.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

// Called on the drawing thread when every line of page `pageNumber` is drawn into `raster`.
// Gives the raster the next page is drawn into, and whether it must be cleared first; the
// clearing waits until the next page's first lines are handed over, so the raster given back
// may still be written until then.
struct NextRaster {
    uint8_t* raster;
    bool clearFirst;
};
using PageDrawn = NextRaster (*)(int32_t pageNumber, uint8_t* raster);

// Starts the drawing thread, drawing into `raster` first. False, and nothing started, when no
// thread can be made.
bool startDrawingThread(uint8_t* raster, PageDrawn pageDrawn);

// Queues the line for drawing at the pen; gives the pen's x after it, as drawLineInto does.
int32_t queueLine(const ShortString& line, int32_t penX, int32_t penY);
// Every line of the page has been queued: the drawing thread calls pageDrawn once it has drawn
// them.
void queuePageEnd(int32_t pageNumber);
// Waits for the queued lines and ends the thread.
void stopDrawingThread();
