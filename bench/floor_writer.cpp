// The floor of a conversion: makes an output folder as the converter does and writes N page
// files of a page size (3072 x 2304 unless given) into it, and does nothing else, so that a run
// can be compared with the bare cost of putting its pages on disk. Each page is one write of
// the headers, as the converter's own, and one of the pixel block. The block is real memory, filled
// once with a page-like pattern of ink before the first page (so that no write reads pages the
// system has never backed), and is not cleared between pages: clearing is work the converter may
// hide behind its writes.
//   veltrana-floor N [WIDTH HEIGHT]
#include "fileio/platform.h"
#include "page/bmp_header.h"
#include "page/page_raster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t header[bmpHeaderBytes];

bool writeAll(platform::Handle handle, const void* bytes, uint32_t count) {
    uint32_t done = 0;
    return platform::writeBytes(handle, bytes, count, &done) == 0 && done == count;
}

bool writeFloorPage(int32_t number) {
    char path[32];
    std::snprintf(path, sizeof path, "P1%06d.bmp", int(number));
    platform::Handle handle = platform::noHandle;
    if (platform::createAlways(path, &handle) != 0) return false;
    const bool written = writeAll(handle, header, sizeof header) &&
                         writeAll(handle, pageRaster.pixels, pageSize.bytes);
    return platform::closeHandle(handle) == 0 && written;
}

// Every byte touched once, so that the block is memory the system has backed, with a pixel of
// ink here and there.
void fillWithInk() {
    std::memset(pageRaster.pixels, 0, pageSize.bytes);
    for (uint32_t i = 0; i < pageSize.bytes; i += 97)
        pageRaster.pixels[i] = 1;
}

} // namespace

int main(int argc, char** argv) {
    const long pages = argc == 2 || argc == 4 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long width = argc == 4 ? std::strtol(argv[2], nullptr, 10) : defaultPageWidth;
    const long height = argc == 4 ? std::strtol(argv[3], nullptr, 10) : defaultPageHeight;
    if (pages <= 0 || width < smallestPageSide || width > largestPageSide ||
        height < smallestPageSide || height > largestPageSide) {
        std::fprintf(stderr, "usage: %s PAGES [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    setPageSize(int32_t(width), int32_t(height));
    composeBmpHeader(header, {pageSize.width, pageSize.height, pageSize.bytes});
    putBmpPaletteEntry(header, 0, 255, 255, 255);
    fillWithInk();
    if (platform::makeDirectory("100_PANA") != 0 || platform::changeDirectory("100_PANA") != 0) {
        std::perror("output folder");
        return 1;
    }
    for (int32_t number = 1; number <= pages; ++number) {
        if (!writeFloorPage(number)) {
            std::perror("page file");
            return 1;
        }
    }
    return 0;
}
