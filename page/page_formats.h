// The page formats, one table: the word that names a format on line 36 of the settings file,
// the extension of its page files, and whether a quality may follow the word. The settings
// reader matches line 36 against the words; the page output gives each format its writer
// (output/page_writers.h) and names the files by the table.
#pragma once

#include <cstdint>

enum class PageFormat : uint8_t { bmp, png, jpeg };
constexpr uint8_t defaultJpegQuality = 90;

struct PageFormatEntry {
    const char* word; // upper case; line 36 takes it in either case
    PageFormat format;
    const char* extension;
    bool takesQuality; // a blank and a quality from 1 to 100 may follow the word
};

extern const PageFormatEntry pageFormatTable[];
extern const int pageFormatCount;

// The first entry of the format: the one whose extension the pages get.
const PageFormatEntry& entryOfFormat(PageFormat format);
