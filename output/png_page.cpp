#include "output/png_page.h"

#include "output/page_image.h"
#include "output/page_writers.h"
#include "settings/settings_file.h"

#include <libdeflate.h>

#include <cstdio>
#include <cstring>

namespace {

// Level 1 of libdeflate: on real pages it is both the fastest and within 3 % of the smallest.
constexpr int compressionLevel = 1;

// One compressor for each encoder thread, made by that thread when it first needs it.
libdeflate_compressor* compressors[maxEncoderThreads];

void putBigEndian(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// One chunk: its length and type, its data, then the CRC of type and data.
void writeChunk(BlockFile& file, const char (&type)[5], const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    putBigEndian(head, length);
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (length != 0) crc = libdeflate_crc32(crc, data, length);
    uint8_t tail[4];
    putBigEndian(tail, crc);
    writeChecked(file, head, 8);
    if (length != 0) writeChecked(file, data, length);
    writeChecked(file, tail, 4);
}

bool failCompression(FinishedPage& page) {
    std::snprintf(page.failure, sizeof page.failure, "cannot compress the PNG page: out of memory");
    return false;
}

} // namespace

bool encodePngPage(int worker, FinishedPage& page) {
    libdeflate_compressor*& compressor = compressors[worker];
    if (compressor == nullptr) compressor = libdeflate_alloc_compressor(compressionLevel);
    if (compressor == nullptr) return failCompression(page);
    const uint32_t imageDataBytes = finishedPageBytes(); // the finished rows are the image data
    const size_t bound = libdeflate_zlib_compress_bound(compressor, imageDataBytes);
    if (!reserveEncodedBytes(page, uint32_t(bound))) return failCompression(page);
    page.length = uint32_t(
        libdeflate_zlib_compress(compressor, page.rows, imageDataBytes, page.bytes, page.capacity));
    return page.length != 0 || failCompression(page);
}

void writePngContents(BlockFile& file, const FinishedPage& page) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    writeChecked(file, signature, sizeof signature);
    uint8_t header[13];
    putBigEndian(header, uint32_t(pageSize.width));
    putBigEndian(header + 4, uint32_t(pageSize.height));
    header[8] = 1;  // bit depth
    header[9] = 3;  // colour type: palette
    header[10] = 0; // compression: deflate
    header[11] = 0; // filter method: adaptive, with five types
    header[12] = 0; // no interlace
    writeChunk(file, "IHDR", header, sizeof header);
    // Red, green, blue: the settings list them as blue, green, red.
    const uint8_t palette[6] = {
        settings.backgroundColour[2], settings.backgroundColour[1], settings.backgroundColour[0],
        settings.textColour[2],       settings.textColour[1],       settings.textColour[0],
    };
    writeChunk(file, "PLTE", palette, sizeof palette);
    writeChunk(file, "IDAT", page.bytes, page.length);
    writeChunk(file, "IEND", nullptr, 0);
}
