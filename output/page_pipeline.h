// The page pipeline: where a run's lines and finished pages go. It owns the page rasters, the
// drawing thread, the encoder threads and the order of the page files' writes, and takes the
// text flow's lines and pages (page/finished_pages.h) from the moment it starts.
//
// During a run the flow's lines are drawn on a thread of their own. A finished page of a format
// that encodes (PNG, JPEG) is packed into finished rows, eight pixels a byte, and the raster is
// cleared for the next page at once; a pool of encoder threads (one less than the processors,
// at most eight; as many as the processors on a machine of one or two) turns each finished
// page into its file's bytes, and its file is
// written as soon as it and every page before it are ready. A BMP page needs no encoding: it is
// written straight from the raster it was drawn in while the next page is drawn into a second
// one, so its file goes out at the next page change (or at the end), not when it is finished.
// Every file operation stays on the run's thread, through the file layer, in page order, so a
// failing write is reported as it would be without the threads. When the run ends with a run
// error that is not a failing page write (a read error in the text, say), every page finished
// before it is written first (fileio/run_end.h). Where no thread can be made, the work is done
// on the run's thread and the pages come out the same.
#pragma once

#include <cstdint>

// Readies the pipeline for a run in the run's page format, resolved here once into its writer,
// and makes it the receiver of the flow's lines and pages until pagesFinished; the settings
// must be read.
void startPagePipeline();

// The encoder threads a run starts: one less than the processors, at most 8; as many as the
// processors on one or two, where encoding outweighs the drawing and the writes by far.
uint32_t encoderThreadsFor(uint32_t processors);
// For tests: the runs started from now on use this many encoder threads (0: encode where the
// page is finished; at most 8) rather than as many as the processors give, and draw on a thread
// of their own only when `drawingThread` is set. chooseThreadsByProcessors undoes it.
void choosePageThreads(uint32_t encoderThreads, bool drawingThread);
void chooseThreadsByProcessors();
