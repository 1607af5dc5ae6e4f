#include "output/page_pipeline.h"

#include "layout/glyph_drawing.h"
#include "output/drawing_thread.h"
#include "output/page_image.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstring>

void startPagePipeline() {
    if (settings.pageFormat == PageFormat::bmp)
        startDrawingThread(); // else lines are drawn at once
}

int32_t placeLine(const ShortString& line, int32_t penX, int32_t penY) {
    if (drawingOnThread()) return queueLine(line, penX, penY);
    return drawLineInto(pageRaster.pixels, line, penX, penY);
}

void pageFinished(int32_t pageNumber) {
    writePage(pageNumber);
    if (!drawingOnThread()) // the drawing thread has turned to a cleared raster
        std::memset(pageRaster.pixels, 0, sizeof pageRaster.pixels);
}

void pagesFinished() {
    finishPageFiles();
}
