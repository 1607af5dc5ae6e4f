// The page: its size, named here once, and the raster a page is composed in. Everything else
// that depends on the size (the BMP header, the PNG rows, the Exif dimensions) is derived from
// pageWidth and pageHeight.
#pragma once

#include <cstdint>

constexpr int pageWidth = 3072;
constexpr int pageHeight = 2304;
constexpr uint32_t pageBytes = uint32_t(pageWidth) * pageHeight;

// A finished page is kept with eight pixels a byte, the leftmost in the high bit, top row
// first: 384 bytes a row, 884,736 bytes a page.
static_assert(pageWidth % 16 == 0, "rows are packed sixteen pixels at a time");
constexpr uint32_t packedRowBytes = pageWidth / 8;
constexpr uint32_t packedPageBytes = packedRowBytes * pageHeight;

// One byte a pixel, 0 background and 1 ink, bottom row first, which is the row order of the
// BMP page file.
struct PageRaster {
    uint8_t pixels[pageBytes];
};

// The byte of pixel (x, y), origin top-left with y growing downwards.
constexpr uint32_t rasterIndex(int32_t x, int32_t y) {
    return uint32_t(pageHeight - 1 - y) * pageWidth + uint32_t(x);
}

// The page being composed, zero at start. The page pipeline (output/page_pipeline.h) draws into
// it and, while it holds a second raster, into that one too.
extern PageRaster pageRaster;
