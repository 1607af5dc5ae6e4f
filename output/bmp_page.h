// The BMP page: an uncompressed 8-bit BMP of 3072 x 2304 pixels, 7078966 bytes, whose palette
// holds the background colour as entry 0 and the text colour as entry 1.
//
//   offset  size  field
//        0     2  "BM"
//        2     4  file size, 7078966
//        6     4  reserved, left unwritten (zero)
//       10     4  offset of the pixel block, 1078
//       14    40  information header: size 40, 3072 x 2304, 1 plane, 8 bits, no compression,
//                 pixel block size 7077888, no resolution, all 256 colours
//       54     8  palette entries 0 and 1: the three colour values as the settings list them, 0
//       62  1016  palette entries 2 to 255, left unwritten (zero)
//     1078   7M   the page raster as it is held, bottom row first
#pragma once

#include "fileio/file_access.h"
#include "page/page_raster.h"

#include <cstdint>

constexpr uint32_t bmpFileHeaderBytes = 14;
constexpr uint32_t bmpInfoHeaderBytes = 40;
constexpr uint32_t bmpPaletteBytes = 256 * 4;
constexpr uint32_t pixelBlockOffset = bmpFileHeaderBytes + bmpInfoHeaderBytes + bmpPaletteBytes;
constexpr uint32_t pageFileSize = pixelBlockOffset + pageBytes;
static_assert(pageWidth % 4 == 0, "BMP rows would need fill bytes");

struct FinishedPage;

// Writes the page in `pixels`, a raster laid out as the page raster, into `file`, just created
// and empty.
void writeBmpPixels(BlockFile& file, const uint8_t* pixels);
// The BMP writer's part of the format table: the page's raster as it was drawn.
void writeBmpContents(BlockFile& file, const FinishedPage& page);
