/*
 * Holds the format table and finds a format's entry by scanning it in order.
 */
#include "page/page_formats.h"

const PageFormatEntry pageFormatTable[] = {
    {"BMP", PageFormat::bmp, ".bmp", false},
    {"PNG", PageFormat::png, ".png", false},
    {"JPEG", PageFormat::jpeg, ".jpg", true},
    {"JPG", PageFormat::jpeg, ".jpg", true},
};
const int pageFormatCount = int(sizeof pageFormatTable / sizeof pageFormatTable[0]);

const PageFormatEntry& entryOfFormat(PageFormat format) {
    for (const PageFormatEntry& entry : pageFormatTable)
        if (entry.format == format) return entry;
    // Reached only by a value outside the enum, since all three formats have entries.
    return pageFormatTable[0];
}
