// The page: its size, named here once, and the raster a page is composed in. Everything else
// that depends on the size (the BMP header and row padding, the PNG rows, the Exif dimensions,
// the thumbnail) is derived from pageSize. The settings file may set it (lines 42 and 43);
// without them a page is 3072 x 2304 pixels.
#pragma once

#include <cstdint>

constexpr int32_t defaultPageWidth = 3072;
constexpr int32_t defaultPageHeight = 2304;
constexpr int32_t smallestPageSide = 64;
constexpr int32_t largestPageSide = 4096;

// A raster row holds the page's width rounded up to a multiple of 4 bytes, as a BMP row does;
// the bytes after the width are never drawn and stay 0.
constexpr uint32_t rasterRowBytesFor(int32_t width) {
    return (uint32_t(width) + 3) / 4 * 4;
}
// A finished row holds eight pixels a byte, the leftmost in the high bit; the bits after the
// width are 0.
constexpr uint32_t packedRowBytesFor(int32_t width) {
    return (uint32_t(width) + 7) / 8;
}

struct PageSize {
    int32_t width = defaultPageWidth;
    int32_t height = defaultPageHeight;
    uint32_t rowBytes = rasterRowBytesFor(defaultPageWidth);
    uint32_t bytes = rasterRowBytesFor(defaultPageWidth) * uint32_t(defaultPageHeight);
    uint32_t packedRowBytes = packedRowBytesFor(defaultPageWidth);
};

// The page size of the run; the settings reader sets it before anything is drawn.
extern PageSize pageSize;

// Makes the page `width` x `height` pixels, each smallestPageSide to largestPageSide. When the
// size changes, the page raster is cleared, so that it holds no ink laid out for another size.
void setPageSize(int32_t width, int32_t height);

constexpr uint32_t largestPageBytes = uint32_t(largestPageSide) * uint32_t(largestPageSide);

// One byte a pixel, 0 background and 1 ink, bottom row first, which is the row order of the
// BMP page file; a page uses the first pageSize.bytes of it. Memory the page does not use is
// never touched, so a small page keeps a small share of it.
struct PageRaster {
    uint8_t pixels[largestPageBytes];
};

// The byte of pixel (x, y), origin top-left with y growing downwards.
inline uint32_t rasterIndex(int32_t x, int32_t y) {
    return uint32_t(pageSize.height - 1 - y) * pageSize.rowBytes + uint32_t(x);
}

// The page being composed, zero at start. The page pipeline draws into it and, while it holds
// a second raster, into that one too.
extern PageRaster pageRaster;
