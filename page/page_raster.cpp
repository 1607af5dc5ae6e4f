/*
 * Holds the shared raster and page size, keeping the derived byte counts in step.
 */
#include "page/page_raster.h"

#include <cstring>

PageRaster pageRaster;
PageSize pageSize;

void setPageSize(int32_t width, int32_t height) {
    if (width == pageSize.width && height == pageSize.height) return;
    // Cleared first, while bytes still spans the old page: 7077888 for 3072 x 2304.
    std::memset(pageRaster.pixels, 0, pageSize.bytes);
    pageSize.width = width;
    pageSize.height = height;
    pageSize.rowBytes = rasterRowBytesFor(width);
    pageSize.bytes = pageSize.rowBytes * uint32_t(height);
    pageSize.packedRowBytes = packedRowBytesFor(width);
}
