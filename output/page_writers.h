// The writers of the page formats, as the format table (page/page_formats.h) names them.
#pragma once

#include "fileio/file_access.h"

struct PageWriter {
    // Fills the page file, just created and empty, with the page raster.
    void (*writeContents)(BlockFile& file);
};
