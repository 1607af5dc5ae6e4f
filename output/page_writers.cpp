#include "output/page_writers.h"

#include "output/bmp_page.h"
#include "output/jpeg_page.h"
#include "output/png_page.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const PageWriter bmpWriter = {PageFormat::bmp, nullptr, writeBmpContents};
const PageWriter pngWriter = {PageFormat::png, encodePngPage, writePngContents};
const PageWriter jpegWriter = {PageFormat::jpeg, encodeJpegPage, writeJpegContents};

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

// The eight pixels of a packed byte as eight bytes 0 or 1, the high bit first.
struct ByteSpread {
    uint8_t of[256][8];
    constexpr ByteSpread() : of() {
        for (int value = 0; value < 256; ++value)
            for (int bit = 0; bit < 8; ++bit)
                of[value][bit] = uint8_t(value >> (7 - bit) & 1);
    }
};
constexpr ByteSpread byteSpread;

} // namespace

const PageWriter& writerOf(PageFormat format) {
    switch (format) {
    case PageFormat::png:
        return pngWriter;
    case PageFormat::jpeg:
        return jpegWriter;
    case PageFormat::bmp:
        break;
    }
    return bmpWriter;
}

bool reserveEncodedBytes(FinishedPage& page, uint32_t capacity) {
    if (page.capacity >= capacity) return true;
    void* grown = std::realloc(page.bytes, capacity);
    if (grown == nullptr) return false;
    page.bytes = static_cast<uint8_t*>(grown);
    page.capacity = capacity;
    return true;
}

namespace {

// The `count` pixels from `pixels` (count below 8 at the row's end) as one packed byte.
uint8_t packedTail(const uint8_t* pixels, int count) {
    uint8_t byte = 0;
    for (int k = 0; k < count; ++k)
        byte = uint8_t(byte | (pixels[k] & 1) << (7 - k));
    return byte;
}

} // namespace

void packRowBand(uint8_t* raster, uint8_t* rows, int firstRow, int rowCount, bool clear) {
    const int width = pageSize.width;
    const uint32_t rowLength = finishedRowBytes();
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        uint8_t* pixels = raster + rasterIndex(0, y);
        uint8_t* row = rows + size_t(y) * rowLength;
        row[0] = 0; // filter type none
        int x = 0;
#if defined(__SSE2__)
        // Sixteen pixels at a time: bit 0 of each byte moved to bit 7 and gathered, pixel k in
        // bit k, then each byte's bits reversed so that its first pixel is its high bit.
        for (; x + 16 <= width; x += 16) {
            auto* at = reinterpret_cast<__m128i*>(pixels + x);
            const __m128i sixteen = _mm_loadu_si128(at);
            if (clear) _mm_storeu_si128(at, _mm_setzero_si128());
            const auto bits = uint32_t(_mm_movemask_epi8(_mm_slli_epi16(sixteen, 7)));
            row[1 + x / 8] = bitsReversed[bits & 0xFF];
            row[2 + x / 8] = bitsReversed[bits >> 8];
        }
#else
        for (; x + 8 <= width; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, pixels + x, 8);
            eight = littleEndian(eight) & 0x0101010101010101u;
            // Each pixel is bit 0 of its byte. Multiplying moves bit 0 of byte k (pixel x + k)
            // to bit 63 - k; no two products meet at one bit, so the top byte is the eight
            // pixels, the first one in the high bit.
            row[1 + x / 8] = uint8_t(eight * 0x8040201008040201u >> 56);
        }
        if (clear) std::memset(pixels, 0, size_t(x));
#endif
        // The pixels after the last whole group: whole bytes, then the bits of the last one.
        for (; x < width; x += 8) {
            const int count = width - x < 8 ? width - x : 8;
            row[1 + x / 8] = packedTail(pixels + x, count);
            if (clear) std::memset(pixels + x, 0, size_t(count));
        }
    }
}

void unpackRow(const uint8_t* row, uint8_t* pixels) {
    for (uint32_t k = 0; k < pageSize.packedRowBytes; ++k)
        std::memcpy(pixels + 8 * k, byteSpread.of[row[1 + k]], 8);
}
