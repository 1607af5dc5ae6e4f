// The BMP page: an uncompressed 8-bit BMP of the page's size (page/bmp_header.h), whose palette
// holds the background colour as entry 0 and the text colour as entry 1. At 3072 x 2304 pixels
// it is 7078966 bytes.
//
//   offset  size  field
//        0    54  file and information headers: the page's width and height, 1 plane,
//                 8 bits, no compression, the pixel block's size, no resolution, all colours
//       54     8  palette entries 0 and 1: the three colour values as the settings list them, 0
//       62  1016  palette entries 2 to 255, zero
//     1078        the page raster as it is held, bottom row first, each row padded with zero
//                 bytes to a multiple of 4 (the raster's rows are laid out so already)
//
// The headers go out in one write, the pixel block in a second one.
#pragma once

#include "fileio/file_access.h"

#include <cstdint>

struct FinishedPage;

// The length of a BMP page file of the run's page size.
uint32_t bmpPageLength();

// Writes the page in `pixels`, a raster laid out as the page raster, into `file`, just created
// and empty.
void writeBmpPixels(BlockFile& file, const uint8_t* pixels);
// The BMP writer's part of the format table: the page's raster as it was drawn.
void writeBmpContents(BlockFile& file, const FinishedPage& page);
