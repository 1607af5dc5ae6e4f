// The run: read the settings, load the font, flow the text, finish the last page, exit 0.
#pragma once

// Runs the whole conversion in the current directory and ends the process.
[[noreturn]] void runConversion();

// Every record of the run back to zero, as at process start: for runs made one after another
// in one process, as the tests and the fuzz targets make them; the page is 3072 x 2304 again.
// The page raster is cleared unless it is to be kept (and then only kept at that size).
enum class PageRasterReset { clear, keep };
void resetRunRecords(PageRasterReset raster = PageRasterReset::clear);
