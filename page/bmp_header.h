// The headers of an 8-bit BMP, composed in one place for every BMP the project writes: the page
// files, the strip fonts (veltrana-font's and the tests') and the benchmarks' floor. All fields
// little-endian.
//
//   offset  size  field
//        0     2  "BM"
//        2     4  file size: the headers and the pixel block
//        6     4  reserved, zero
//       10     4  offset of the pixel block, 1078
//       14    40  information header: size 40, width, height (positive: bottom row first),
//                 1 plane, 8 bits, no compression, the pixel block's size, the resolution
//                 in pixels a metre both ways, the colours used (0: all 256), important 0
//       54  1024  the palette, 256 entries of blue, green, red and a zero byte
//     1078        the pixel block: each row padded with zero bytes to a multiple of 4
#pragma once

#include <cstdint>

constexpr uint32_t bmpFileHeaderBytes = 14;
constexpr uint32_t bmpInfoHeaderBytes = 40;
constexpr uint32_t bmpPaletteEntries = 256;
constexpr uint32_t bmpHeaderBytes = bmpFileHeaderBytes + bmpInfoHeaderBytes + 4 * bmpPaletteEntries;
constexpr uint32_t bmpPaletteOffset = bmpFileHeaderBytes + bmpInfoHeaderBytes;

// The bytes of one stored row of `width` pixels.
constexpr uint32_t bmpRowBytes(int32_t width) {
    return (uint32_t(width) + 3) / 4 * 4;
}

struct BmpShape {
    int32_t width;
    int32_t height;
    uint32_t pixelBlockBytes;    // what follows the headers
    uint32_t pixelsPerMetre = 0; // 0: no resolution
    uint32_t coloursUsed = 0;    // 0: all 256
};

// Composes the headers of `shape` into `header`, bmpHeaderBytes long, every palette entry zero.
void composeBmpHeader(uint8_t* header, const BmpShape& shape);
// Palette entry `index` takes the three colour bytes as given (blue, green, red) and a zero.
void putBmpPaletteEntry(uint8_t* header, uint32_t index, uint8_t blue, uint8_t green, uint8_t red);
