#include "app/run_sequence.h"

#include "fileio/progress_line.h"
#include "fileio/run_end.h"
#include "font/strip_font.h"
#include "layout/text_flow.h"
#include "output/output_folder.h"
#include "output/page_pipeline.h"
#include "page/finished_pages.h"
#include "settings/settings_file.h"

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
