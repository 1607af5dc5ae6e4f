#include "output/png_page.h"

#include "fileio/io_codes.h"
#include "fileio/platform.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "output/page_image.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <libdeflate.h>

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace {

constexpr uint32_t imageDataBytes = pngRowBytes * pageHeight;
// Level 1 of libdeflate: on real pages it is both the fastest and within 3 % of the smallest.
constexpr int compressionLevel = 1;
// Pages held at once. While the flow draws page n, pages n - 1 to n - 3 are being compressed,
// each on a thread of its own (a page takes longer to compress than to draw); the file of page
// n - 3 is written when page n is handed over.
constexpr int slotCount = 3;

// One page on its way to its file: its rows, its zlib stream, and the thread compressing it.
struct PngSlot {
    int32_t pageNumber; // 0 while the slot is free
    uint8_t palette[6];
    uint8_t rows[imageDataBytes];
    // More than libdeflate's bound for the image data (checked when the compressor is made).
    uint8_t stream[imageDataBytes + imageDataBytes / 8 + 4096];
    uint32_t streamLength;
    libdeflate_compressor* compressor; // made once for the run
    platform::ThreadJob job;
    platform::ThreadHandle thread;
    bool threaded; // false when no thread could be made: compressed on the run's thread
};

PngSlot slots[slotCount];
PngSlot* slotBeingWritten;

#if defined(__SSE2__)
// Each byte with its bits in the opposite order.
struct BitReversal {
    uint8_t of[256];
    constexpr BitReversal() : of() {
        for (int value = 0; value < 256; ++value)
            for (int bit = 0; bit < 8; ++bit)
                if (value >> bit & 1) of[value] = uint8_t(of[value] | 0x80 >> bit);
    }
};
constexpr BitReversal bitReversal;
constexpr const uint8_t* bitsReversed = bitReversal.of;
#else
// Eight bytes loaded in one, as a little-endian machine holds them: byte 0 lowest.
uint64_t littleEndian(uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::little) return loaded;
    return __builtin_bswap64(loaded);
}
#endif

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

void writeSlotContents(BlockFile& file) {
    const PngSlot& slot = *slotBeingWritten;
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
    writeChunk(file, "PLTE", slot.palette, sizeof slot.palette);
    writeChunk(file, "IDAT", slot.stream, slot.streamLength);
    writeChunk(file, "IEND", nullptr, 0);
}

// Runs on the slot's thread: touches the slot alone.
void compressSlot(void* argument) {
    auto& slot = *static_cast<PngSlot*>(argument);
    slot.streamLength = uint32_t(libdeflate_zlib_compress(
        slot.compressor, slot.rows, imageDataBytes, slot.stream, sizeof slot.stream));
}

[[noreturn]] void failCompression() {
    ReportText detail;
    detail.text("cannot compress the PNG page: out of memory");
    failRun(codePageEncoder, detail.terminated());
}

// Waits for the slot's page, if it holds one, and writes its file.
void writeSlot(PngSlot& slot) {
    if (slot.pageNumber == 0) return;
    if (slot.threaded) platform::joinThread(slot.thread);
    slot.threaded = false;
    if (slot.streamLength == 0) failCompression();
    slotBeingWritten = &slot;
    writePageFile(slot.pageNumber, writeSlotContents);
    slot.pageNumber = 0;
}

} // namespace

void packPngRows(const uint8_t* raster, uint8_t* rows) {
    for (int y = 0; y < pageHeight; ++y) {
        const uint8_t* pixels = raster + rasterIndex(0, y);
        uint8_t* row = rows + size_t(y) * pngRowBytes;
        row[0] = 0; // filter type none
#if defined(__SSE2__)
        // Sixteen pixels at a time: bit 0 of each byte moved to bit 7 and gathered, pixel k in
        // bit k, then each byte's bits reversed so that its first pixel is its high bit.
        for (int x = 0; x < pageWidth; x += 16) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
            const auto bits = uint32_t(_mm_movemask_epi8(_mm_slli_epi16(sixteen, 7)));
            row[1 + x / 8] = bitsReversed[bits & 0xFF];
            row[2 + x / 8] = bitsReversed[bits >> 8];
        }
#else
        for (int x = 0; x < pageWidth; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, pixels + x, 8);
            eight = littleEndian(eight) & 0x0101010101010101u;
            // Each pixel is bit 0 of its byte. Multiplying moves bit 0 of byte k (pixel x + k)
            // to bit 63 - k; no two products meet at one bit, so the top byte is the eight
            // pixels, the first one in the high bit.
            row[1 + x / 8] = uint8_t(eight * 0x8040201008040201u >> 56);
        }
#endif
    }
}

void startPngPage(int32_t pageNumber) {
    PngSlot& slot = slots[pageNumber % slotCount];
    writeSlot(slot);
    if (slot.compressor == nullptr) {
        slot.compressor = libdeflate_alloc_compressor(compressionLevel);
        if (slot.compressor == nullptr ||
            libdeflate_zlib_compress_bound(slot.compressor, imageDataBytes) > sizeof slot.stream)
            failCompression();
    }
    const uint8_t palette[6] = {
        settings.backgroundColour[2], settings.backgroundColour[1], settings.backgroundColour[0],
        settings.textColour[2],       settings.textColour[1],       settings.textColour[0],
    };
    std::memcpy(slot.palette, palette, sizeof palette);
    packPngRows(pageRaster.pixels, slot.rows);
    slot.pageNumber = pageNumber;
    slot.streamLength = 0;
    slot.job = {compressSlot, &slot};
    slot.threaded = platform::startThread(&slot.job, &slot.thread);
    if (!slot.threaded) compressSlot(&slot);
}

void finishPngPages() {
    // The pages held are consecutive, so the oldest is the one after the newest, round the slots.
    int32_t newest = 0;
    for (const PngSlot& slot : slots)
        if (slot.pageNumber > newest) newest = slot.pageNumber;
    for (int32_t page = newest + 1; page <= newest + slotCount; ++page)
        writeSlot(slots[page % slotCount]);
}
