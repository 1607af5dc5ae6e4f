// The JPEG page, a camera's basic file: a baseline JPEG of the page's size in YCbCr
// with 4:2:2 chroma subsampling (chroma halved across, full height), encoded by libjpeg-turbo at
// settings.jpegQuality, with the Exif APP1 segment (exif_fields.h) right after SOI in place of
// a JFIF segment. The same run gives the same bytes.
//
// The page has two colours, so the encoder is given its planes directly: each luma sample is
// the background's or the text's Y, each chroma sample the mix of the two pixels it covers.
// The 160 x 120 thumbnail in the Exif data shows the share of ink under each of its pixels; a
// page of another shape than 4:3 is scaled to fit inside it and centred on the background
// colour.
#pragma once

#include "fileio/file_access.h"

#include <cstdint>

struct FinishedPage;

// The JPEG writer's parts of the format table: encodes the page's finished rows into the whole
// file in memory (on encoder thread `worker`), which is then written in pieces of 64 KiB.
bool encodeJpegPage(int worker, FinishedPage& page);
void writeJpegContents(BlockFile& file, const FinishedPage& page);
