/*
 * Writes a page as a BMP: a header carrying the two palette colours, then the raster's bytes
 * unconverted.
 */
#include "output/bmp_page.h"

#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/bmp_header.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

uint32_t bmpPageLength() {
    // Must stay the sum of the two writes in writeBmpPixels.
    return bmpHeaderBytes + pageSize.bytes;
}

void writeBmpPixels(BlockFile& file, const uint8_t* pixels) {
    uint8_t header[bmpHeaderBytes];
    composeBmpHeader(header, {pageSize.width, pageSize.height, pageSize.bytes});
    const uint8_t(&background)[3] = settings.backgroundColour;
    const uint8_t(&text)[3] = settings.textColour;
    // The palette lies within the header bytes, so both entries go in before the header is
    // written.
    putBmpPaletteEntry(header, 0, background[0], background[1], background[2]);
    putBmpPaletteEntry(header, 1, text[0], text[1], text[2]);
    writeChecked(file, header, bmpHeaderBytes);
    writeChecked(file, pixels, pageSize.bytes);
}

void writeBmpContents(BlockFile& file, const FinishedPage& page) {
    writeBmpPixels(file, page.raster);
}
