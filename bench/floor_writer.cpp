// The floor of a conversion: writes N page files of the converter's size into the current
// directory and does nothing else, so that a run can be compared with the bare cost of putting
// its pages on disk. Each page is a header write and one write of the pixel block, which is
// cleared between pages as the converter clears its raster.
//   veltrana-floor N
#include "fileio/file_access.h"
#include "fileio/platform.h"
#include "layout/text_flow.h"
#include "output/bmp_page.h"
#include "output/page_image.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t header[pixelBlockOffset];

bool writeAll(platform::Handle handle, const void* bytes, uint32_t count) {
    uint32_t done = 0;
    return platform::writeBytes(handle, bytes, count, &done) == 0 && done == count;
}

bool writeFloorPage(int32_t number) {
    ShortString name;
    composePageFileName(number, name);
    char path[ShortString::capacity + 1];
    name.copyTerminated(path);
    platform::Handle handle = platform::noHandle;
    if (platform::createAlways(path, &handle) != 0) return false;
    const bool written =
        writeAll(handle, header, sizeof header) && writeAll(handle, pageRaster.pixels, pageBytes);
    return platform::closeHandle(handle) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    const long pages = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (pages <= 0) {
        std::fprintf(stderr, "usage: %s PAGES\n", argv[0]);
        return 2;
    }
    header[0] = 'B';
    header[1] = 'M';
    for (int32_t number = 1; number <= pages; ++number) {
        if (!writeFloorPage(number)) {
            std::perror("page file");
            return 1;
        }
        std::memset(pageRaster.pixels, 0, sizeof pageRaster.pixels);
    }
    return 0;
}
