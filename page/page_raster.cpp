/*
 * Gives the shared page raster its single definition.
 */
#include "page/page_raster.h"

// Static storage zeroes its 7,077,888 bytes before any drawing.
PageRaster pageRaster;
