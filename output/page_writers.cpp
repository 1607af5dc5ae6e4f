#include "output/page_writers.h"

#include "output/bmp_page.h"
#include "output/jpeg_page.h"
#include "page/page_formats.h"

namespace {

const PageWriter bmpWriter = {writeBmpPage};
const PageWriter pngWriter = {nullptr}; // PNG pages go through their own compressor threads
const PageWriter jpegWriter = {writeJpegPage};

} // namespace

const PageFormatEntry pageFormatTable[] = {
    {"BMP", PageFormat::bmp, ".bmp", false, &bmpWriter},
    {"PNG", PageFormat::png, ".png", false, &pngWriter},
    {"JPEG", PageFormat::jpeg, ".jpg", true, &jpegWriter},
    {"JPG", PageFormat::jpeg, ".jpg", true, &jpegWriter},
};
const int pageFormatCount = int(sizeof pageFormatTable / sizeof pageFormatTable[0]);

const PageFormatEntry& entryOfFormat(PageFormat format) {
    for (const PageFormatEntry& entry : pageFormatTable)
        if (entry.format == format) return entry;
    return pageFormatTable[0];
}
