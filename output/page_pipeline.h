// The page pipeline: where the text flow's lines and finished pages go (page/finished_pages.h).
// It owns the page rasters, the drawing thread and the order of the page files' writes; every
// file operation happens on the run's thread, through the file layer, in page order.
#pragma once

// Readies the pipeline for a run in the run's page format; the settings must be read. Without
// it (as in tests of the flow alone) lines are drawn at once and each page is written when it
// is finished.
void startPagePipeline();
