#include "output/bmp_page.h"

#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

static void writeField(BlockFile& file, uint32_t value, uint32_t size) {
    uint8_t bytes[4];
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    writeChecked(file, bytes, size);
}

static void writePaletteEntry(BlockFile& file, const uint8_t (&colour)[3]) {
    for (uint8_t value : colour)
        writeField(file, value, 1);
    writeField(file, 0, 1);
}

void writeBmpPixels(BlockFile& file, const uint8_t* pixels) {
    writeField(file, 'B', 1);
    writeField(file, 'M', 1);
    writeField(file, pageFileSize, 4);
    seekTo(file, 10); // bytes 6 to 9, reserved, stay zero
    writeField(file, pixelBlockOffset, 4);
    writeField(file, bmpInfoHeaderBytes, 4);
    writeField(file, pageWidth, 4);
    writeField(file, pageHeight, 4); // positive: bottom row first
    writeField(file, 1, 2);          // colour planes
    writeField(file, 8, 2);          // bits per pixel
    writeField(file, 0, 4);          // no compression
    writeField(file, pageBytes, 4);  // size of the pixel block
    writeField(file, 0, 4);          // horizontal pixels per metre
    writeField(file, 0, 4);          // vertical pixels per metre
    writeField(file, 0, 4);          // colours used: all 256
    writeField(file, 0, 4);          // important colours: all
    writePaletteEntry(file, settings.backgroundColour);
    writePaletteEntry(file, settings.textColour);
    seekTo(file, int32_t(pixelBlockOffset)); // palette entries 2 to 255 stay zero
    writeChecked(file, pixels, pageBytes);
}

void writeBmpContents(BlockFile& file, const FinishedPage& page) {
    writeBmpPixels(file, page.raster);
}
