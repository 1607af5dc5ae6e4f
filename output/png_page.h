// The PNG page: the page's width x height pixels of one bit each, palette colour type, the
// background colour as palette entry 0 and the text colour as entry 1. The same run gives the same
// bytes: no time or text chunks, every row with filter type 0 (none), one zlib stream made by
// libdeflate.
//
//   offset  size  chunk
//        0     8  signature 89 50 4E 47 0D 0A 1A 0A
//        8    25  IHDR: the page's width and height, bit depth 1, colour type 3 (palette),
//                 compression 0, filter method 0, no interlace
//       33    18  PLTE: two entries of red, green, blue (the settings list blue, green, red)
//       51   12+n IDAT: the zlib stream of the rows, top row first, each a filter byte 0 and
//                 the pixels, eight a byte, the leftmost pixel in the high bit, the bits after
//                 the width 0 (3072 pixels: 384 bytes a row, 2304 rows)
//   51+12+n   12  IEND
// Each chunk is its length (4 bytes, big-endian), its type, its data and the CRC-32 of type
// and data.
#pragma once

#include "fileio/file_access.h"

#include <cstdint>

struct FinishedPage;

// The PNG writer's parts of the format table: compresses the page's finished rows, which are
// already the PNG's image data, into one zlib stream (on encoder thread `worker`), then writes
// the chunks.
bool encodePngPage(int worker, FinishedPage& page);
void writePngContents(BlockFile& file, const FinishedPage& page);
