#include "output/png_page.h"

#include "app/records.h"
#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"

#include <libdeflate.h>

#include <cstring>

namespace {

constexpr uint32_t imageDataBytes = pngRowBytes * pageHeight;
// Level 1 of libdeflate: on real pages it is both the fastest and within 3 % of the smallest.
constexpr int compressionLevel = 1;

uint8_t packedRows[imageDataBytes];
// More than the bound libdeflate gives for the image data (checked before each use).
uint8_t zlibStream[imageDataBytes + imageDataBytes / 8 + 4096];
libdeflate_compressor* compressor; // made once for the run

void putBigEndian(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

void writeChecked(BlockFile& file, const void* bytes, uint32_t count) {
    writeBlock(file, bytes, count);
    checkIo();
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

uint32_t compressRows() {
    if (compressor == nullptr) compressor = libdeflate_alloc_compressor(compressionLevel);
    size_t length = 0;
    if (compressor != nullptr &&
        libdeflate_zlib_compress_bound(compressor, imageDataBytes) <= sizeof zlibStream)
        length = libdeflate_zlib_compress(compressor, packedRows, imageDataBytes, zlibStream,
                                          sizeof zlibStream);
    if (length == 0) {
        ReportText detail;
        detail.text("cannot compress the PNG page: out of memory");
        failRun(codePageEncoder, detail.terminated());
    }
    return uint32_t(length);
}

} // namespace

void packPngRows(const uint8_t* raster, uint8_t* rows) {
    for (int y = 0; y < pageHeight; ++y) {
        const uint8_t* pixels = raster + size_t(pageHeight - 1 - y) * pageWidth;
        uint8_t* row = rows + size_t(y) * pngRowBytes;
        row[0] = 0; // filter type none
        for (int x = 0; x < pageWidth; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, pixels + x, 8);
            eight &= 0x0101010101010101u;
            // Byte k of `eight` (pixel x + k, in memory order) lands in bit 7 - k of the top byte.
            uint64_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits |= ((eight >> (8 * k)) & 1) << (7 - k);
            row[1 + x / 8] = uint8_t(bits);
        }
    }
}

void writePngPage(BlockFile& file) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    writeChecked(file, signature, sizeof signature);

    uint8_t header[13];
    putBigEndian(header, pageWidth);
    putBigEndian(header + 4, pageHeight);
    header[8] = 1;  // bit depth
    header[9] = 3;  // colour type: palette
    header[10] = 0; // compression: deflate
    header[11] = 0; // filter method: adaptive, with five types
    header[12] = 0; // no interlace
    writeChunk(file, "IHDR", header, sizeof header);

    const uint8_t palette[6] = {
        settings.backgroundColour[2], settings.backgroundColour[1], settings.backgroundColour[0],
        settings.textColour[2],       settings.textColour[1],       settings.textColour[0],
    };
    writeChunk(file, "PLTE", palette, sizeof palette);

    packPngRows(pageRaster.pixels, packedRows);
    const uint32_t length = compressRows();
    writeChunk(file, "IDAT", zlibStream, length);
    writeChunk(file, "IEND", nullptr, 0);
}
