// The progress line: while a run writes its pages, and only when standard error is a terminal,
// one line there tells the pages written and the share of "text.txt" read so far. It is
// redrawn at most ten times a second and erased at the end of the run, where one line takes its
// place: how many pages went into which folder. A run-error report erases it before it is
// shown. Elsewhere the run shows nothing, as ever.
#pragma once

#include "fileio/text_file.h"

#include <cstdint>

// After a page write: `pagesWritten` pages are done and `text` is being read.
void noteProgress(int32_t pagesWritten, TextFile& text);
// At the end of a complete run of `pages` pages in `folder`: the progress line is erased and,
// on a terminal, one line is left saying where the pages went ("23 pages in 100_PANA").
void endProgress(int32_t pages, const char* folder);
