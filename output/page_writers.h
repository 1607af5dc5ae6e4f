// The writers of the page formats (page/page_formats.h), and the finished page they work on.
//
// A finished page travels in two steps. `encode` turns it into the file's bytes; the page
// pipeline runs it on an encoder thread, so it touches no file and no shared record but the
// settings, and reports a failure in the page rather than ending the run. `writeContents` then
// puts the file's bytes into the page file, on the run's thread, through the file layer, each
// write checked at once.
#pragma once

#include "fileio/file_access.h"
#include "page/page_formats.h"
#include "page/page_raster.h"

#include <atomic>
#include <cstdint>

// The rows of a finished page: top row first, each a 0 byte (the filter byte of a PNG row,
// filter none) and the page's packed row, eight pixels a byte, the leftmost in the high bit.
inline uint32_t finishedRowBytes() {
    return 1 + pageSize.packedRowBytes;
}
inline uint32_t finishedPageBytes() {
    return finishedRowBytes() * uint32_t(pageSize.height);
}
constexpr uint32_t largestFinishedPageBytes =
    (1 + packedRowBytesFor(largestPageSide)) * uint32_t(largestPageSide);

constexpr int maxEncoderThreads = 8;

struct FinishedPage {
    int32_t pageNumber;
    uint8_t rows[largestFinishedPageBytes]; // for the formats that encode; a page uses its share
    const uint8_t* raster;                  // for BMP: the page raster the page was drawn in
    uint8_t* bytes; // the encoded file, or its image data (PNG); kept for the run
    uint32_t length;
    uint32_t capacity;
    char failure[200]; // why encoding failed; empty when it did not
    std::atomic<uint8_t> state;
};

struct PageWriter {
    PageFormat format; // its files take the format's extension (page/page_formats.h)
    // On encoder thread `worker` (0 to maxEncoderThreads - 1; never two at once on one worker).
    // Null for BMP, whose page raster is already its pixel block. False, with `failure` set,
    // when the page cannot be encoded.
    bool (*encode)(int worker, FinishedPage& page);
    void (*writeContents)(BlockFile& file, const FinishedPage& page);
};

// The writer of the format.
const PageWriter& writerOf(PageFormat format);

// Room for at least `capacity` encoded bytes in the page; false when memory runs out.
bool reserveEncodedBytes(FinishedPage& page, uint32_t capacity);

// Packs the `rowCount` rows from `firstRow` (counted from the top) of the raster (bottom row
// first, a byte a pixel) into finished rows, clearing those rows of the raster as it goes when
// `clear` is set; threads may pack a page in bands side by side.
void packRowBand(uint8_t* raster, uint8_t* rows, int firstRow, int rowCount, bool clear);
// One finished row back to a byte a pixel, 0 or 1: packedRowBytes * 8 bytes, the page's width
// and the bits after it.
void unpackRow(const uint8_t* row, uint8_t* pixels);
