#include "app/run_sequence.h"

#include "fileio/progress_line.h"
#include "fileio/run_end.h"
#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "output/output_folder.h"
#include "output/page_pipeline.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <cstring>

void resetRunRecords(PageRasterReset raster) {
    pendingIoError = 0;
    lastIoFailure = {IoOperation::none, "file", {}, {}};
    settings = Settings{};
    flowState = FlowState{};
    std::memset(&stripFont, 0, sizeof stripFont);
    sharedBlockFile = BlockFile{};
    if (raster == PageRasterReset::clear) std::memset(pageRaster.pixels, 0, pageSize.bytes);
    setPageSize(defaultPageWidth, defaultPageHeight);
}

void runConversion() {
    startRun();
    readSettings();
    loadStripFont();
    requireRoomForALine();
    startFlowState();
    startPagePipeline();
    flowText();
    pageFinished(flowState.pageNumber); // the page on which the text ends, even when empty
    pagesFinished();
    endProgress(flowState.pageNumber, enteredOutputFolder());
    haltRun(0);
}
