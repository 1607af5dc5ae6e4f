// The PNG page: pageWidth x pageHeight pixels of one bit each, palette colour type, the background
// colour as palette entry 0 and the text colour as entry 1. The same run gives the same bytes: no
// time or text chunks, every row with filter type 0 (none), one zlib stream made by libdeflate.
//
//   offset  size  chunk
//        0     8  signature 89 50 4E 47 0D 0A 1A 0A
//        8    25  IHDR: width 3072, height 2304, bit depth 1, colour type 3 (palette),
//                 compression 0, filter method 0, no interlace
//       33    18  PLTE: two entries of red, green, blue (the settings list blue, green, red)
//       51   12+n IDAT: the zlib stream of the 2304 rows, top row first, each a filter byte 0
//                 and 384 bytes of pixels, the leftmost pixel in the high bit
//   51+12+n   12  IEND
// Each chunk is its length (4 bytes, big-endian), its type, its data and the CRC-32 of type
// and data.
#pragma once

#include "fileio/file_access.h"
#include "page/page_raster.h"

#include <cstdint>

struct FinishedPage;

constexpr uint32_t pngRowBytes = 1 + packedRowBytes; // the filter byte, then 8 pixels a byte

// The PNG writer's parts of the format table: compresses the page's finished rows, which are
// already the PNG's image data, into one zlib stream (on encoder thread `worker`), then writes
// the chunks.
bool encodePngPage(int worker, FinishedPage& page);
void writePngContents(BlockFile& file, const FinishedPage& page);

// The rows of the PNG's image data, before compression: each a filter byte 0 and the packed
// pixels, top row first. `rows` holds pngRowBytes * pageHeight bytes.
void packPngRows(const uint8_t* raster, uint8_t* rows);
