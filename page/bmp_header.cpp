/*
 * Fills the front of an 8-bit BMP file in the caller's buffer. Compose the header before putting
 * in palette entries, since composing clears the whole header area, colours included.
 */
#include "page/bmp_header.h"

#include <cstring>

namespace {

// Stores the low byte first whatever the machine's byte order: 0x0436 in two bytes becomes 36 04.
void putField(uint8_t* at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

} // namespace

void composeBmpHeader(uint8_t* header, const BmpShape& shape) {
    // Fields not set below stay 0, among them compression at offset 30, where 0 means
    // uncompressed.
    std::memset(header, 0, bmpHeaderBytes);
    header[0] = 'B';
    header[1] = 'M';
    putField(header + 2, bmpHeaderBytes + shape.pixelBlockBytes, 4);
    putField(header + 10, bmpHeaderBytes, 4);
    putField(header + 14, bmpInfoHeaderBytes, 4);
    putField(header + 18, uint32_t(shape.width), 4);
    putField(header + 22, uint32_t(shape.height), 4);
    putField(header + 26, 1, 2); // colour planes
    putField(header + 28, 8, 2); // bits per pixel
    putField(header + 34, shape.pixelBlockBytes, 4);
    putField(header + 38, shape.pixelsPerMetre, 4);
    putField(header + 42, shape.pixelsPerMetre, 4);
    putField(header + 46, shape.coloursUsed, 4);
}

void putBmpPaletteEntry(uint8_t* header, uint32_t index, uint8_t blue, uint8_t green, uint8_t red) {
    uint8_t* entry = header + bmpPaletteOffset + 4 * index;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}
