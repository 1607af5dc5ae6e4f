// Drawing on a thread of its own, for BMP runs, where writing a page costs three times as much
// as drawing it: while the run's thread flows the text of page n + 1 and writes page n, the
// drawing thread draws the lines of page n + 1 into the other of two page rasters. The lines
// are queued in the order the flow places them and drawn in that order, so every page is
// exactly the page drawLine would make; no file is touched on the drawing thread.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

// Starts the drawing thread for the run. False, and lines are drawn at once by drawLine, when
// no thread can be made.
bool startDrawingThread();
bool drawingOnThread();

// Queues the line for drawing at the pen; gives the pen's x after it, as drawLineInto does.
int32_t queueLine(const ShortString& line, int32_t penX, int32_t penY);
// Waits until every queued line is drawn; gives the raster of that page.
const uint8_t* finishDrawnPage();
// Lines queued from now on are drawn into the other raster, cleared first. The page that
// raster held must have been written.
void turnDrawnPage();
// Waits for the queued lines and ends the thread.
void stopDrawingThread();
