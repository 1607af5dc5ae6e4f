// The page file: one file in the run's page format, BMP (bmp_page.h), PNG (png_page.h) or JPEG
// with Exif data (jpeg_page.h), named "P1000001.bmp", "P1000002.png", ... in the output folder.
// Every write goes through the file layer and is checked at once, whatever the format. Pages
// are written by the page pipeline (page_pipeline.h), in the format it resolved when it started.
#pragma once

#include "fileio/file_access.h"
#include "fileio/short_string.h"
#include "page/page_formats.h"

#include <cstdint>

// "P1" + the page number in at least six digits (more digits are kept, up to eight) + the
// extension of the format: ".bmp", ".png" or ".jpg".
void composePageFileName(int32_t pageNumber, PageFormat format, ShortString& name);

// Writes `count` bytes to `file` through the file layer and checks the write at once.
void writeChecked(BlockFile& file, const void* bytes, uint32_t count);

struct FinishedPage;
struct PageWriter;
// Creates the file of the finished page in the writer's format, has the writer fill it and
// closes it, checking each step. A page whose encoding failed ends the run with code 109
// instead, before its file is made.
void writePageFile(const PageWriter& writer, const FinishedPage& page);
