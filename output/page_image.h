// The page file: writePage saves the page raster as one file in the run's page format, BMP
// (bmp_page.h), PNG (png_page.h) or JPEG with Exif data (jpeg_page.h), named "P1000001.bmp",
// "P1000002.png", ... in the output folder. Every write goes through the file layer and is
// checked at once, whatever the format.
#pragma once

#include "fileio/file_access.h"
#include "fileio/short_string.h"
#include "page/page_formats.h"

#include <cstdint>

// "P1" + the page number in at least six digits (more digits are kept, up to eight) + the
// extension of the format: ".bmp", ".png" or ".jpg".
void composePageFileName(int32_t pageNumber, PageFormat format, ShortString& name);
// The same for the run's format, settings.pageFormat.
void composePageFileName(int32_t pageNumber, ShortString& name);

// Writes the page raster as the file of page `pageNumber`; the first page first creates
// and enters the output folder. Files are written in page order on the run's own thread, but
// not always at once: a PNG page is compressed on a second thread while the flow draws the
// next ones, and its file is written three pages later; a BMP page drawn by the drawing thread
// is written at the next call, while the next page is drawn. finishPageFiles writes the rest.
void writePage(int32_t pageNumber);
// Writes every page file still held back. The run calls it after its last writePage.
void finishPageFiles();

// Writes `count` bytes to `file` through the file layer and checks the write at once.
void writeChecked(BlockFile& file, const void* bytes, uint32_t count);

// Creates the file of page `pageNumber` in the run's format, has `writeContents` fill it and
// closes it, checking each step.
void writePageFile(int32_t pageNumber, void (*writeContents)(BlockFile& file));
