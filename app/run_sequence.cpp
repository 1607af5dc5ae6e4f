#include "app/run_sequence.h"

#include "app/progress_line.h"
#include "app/records.h"
#include "fileio/run_end.h"
#include "font/strip_font.h"
#include "layout/drawing_thread.h"
#include "layout/text_flow.h"
#include "output/output_folder.h"
#include "output/page_image.h"
#include "settings/settings_file.h"

void startFlowState() {
    flowState.penX = settings.columnLeft[0];
    flowState.penY = settings.textTop;
    flowState.pendingLine.assign("  ");
    flowState.pendingWidth = uint16_t(2 * stripFont.advanceWidth[32]);
    flowState.lineClosed = 0;
    flowState.pageNumber = 1;
    flowState.column = 1;
}

void runConversion() {
    startRun();
    readSettings();
    loadStripFont();
    requireRoomForALine();
    startFlowState();
    if (settings.pageFormat == PageFormat::bmp)
        startDrawingThread(); // else lines are drawn at once
    flowText();
    writePage(); // the page on which the text ends, even when it holds nothing
    finishPageFiles();
    endProgress(flowState.pageNumber, enteredOutputFolder());
    haltRun(0);
}
