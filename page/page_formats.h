// The page formats, one table: the word that names a format on line 36 of the settings file,
// the extension of its page files, whether a quality may follow the word, and the writer that
// turns a finished page into the file's bytes. The settings reader matches line 36 against the
// words; the page pipeline names and writes the files by the table. The table itself, with the
// writers, is defined by the page output (output/page_writers.cpp).
#pragma once

#include <cstdint>

enum class PageFormat : uint8_t { bmp, png, jpeg };
constexpr uint8_t defaultJpegQuality = 90;

struct PageWriter; // output/page_writers.h

struct PageFormatEntry {
    const char* word; // upper case; line 36 takes it in either case
    PageFormat format;
    const char* extension;
    bool takesQuality; // a blank and a quality from 1 to 100 may follow the word
    const PageWriter* writer;
};

extern const PageFormatEntry pageFormatTable[];
extern const int pageFormatCount;

// The first entry of the format: the one whose extension and writer the pages get.
const PageFormatEntry& entryOfFormat(PageFormat format);
