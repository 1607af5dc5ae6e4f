// The page pipeline: where the text flow's lines and finished pages go (page/finished_pages.h).
// It owns the page rasters, the drawing thread, the encoder threads and the order of the page
// files' writes.
//
// During a run the flow's lines are drawn on a thread of their own. A finished page of a format
// that encodes (PNG, JPEG) is packed into finished rows, eight pixels a byte, and the raster is
// cleared for the next page at once; a pool of encoder threads (one less than the processors,
// at most eight, at least one) turns each finished page into its file's bytes. A BMP page needs
// no encoding: it is written straight from the raster it was drawn in, while the next page is
// drawn into a second one. Every file operation stays on the run's thread, through the file
// layer, in page order: a page's file is written as soon as it and every page before it are
// ready, so a failing write is reported as it would be without the threads. When the run ends
// with a run error that is not a failing page write (a read error in the text, say), every page
// finished before it is written first (fileio/run_end.h). Where no thread can be made, the work
// is done on the run's thread and the pages come out the same.
#pragma once

#include <cstdint>

// Readies the pipeline for a run in the run's page format; the settings must be read. Without
// it (as in tests of the flow alone) lines are drawn at once and each page is written when it
// is finished.
void startPagePipeline();

// The encoder threads a run starts: one less than the processors, at most 8, at least 1.
uint32_t encoderThreadsFor(uint32_t processors);
// For tests: the runs started from now on use this many encoder threads (0: encode where the
// page is finished; at most 8) rather than as many as the processors give, and draw on a thread
// of their own only when `drawingThread` is set. chooseThreadsByProcessors undoes it.
void choosePageThreads(uint32_t encoderThreads, bool drawingThread);
void chooseThreadsByProcessors();
