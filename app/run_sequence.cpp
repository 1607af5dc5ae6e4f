#include "app/run_sequence.h"

#include "fileio/io_codes.h"
#include "fileio/platform.h"
#include "fileio/progress_line.h"
#include "fileio/report_text.h"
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

namespace {

// ASCII letters in either case.
bool sameLetters(const char* text, const char* expected) {
    for (; *text != '\0' && *expected != '\0'; ++text, ++expected) {
        const char c = *text >= 'A' && *text <= 'Z' ? char(*text - 'A' + 'a') : *text;
        if (c != *expected) return false;
    }
    return *text == *expected;
}

// Files a run reads, by their last name: the text, the settings and a strip font (".mzf", the
// name veltrana-font gives; which font the settings name is not known before they are read).
bool isAnInputOfTheRun(const char* path) {
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\') name = at + 1;
    const size_t length = std::strlen(name);
    return sameLetters(name, "text.txt") || sameLetters(name, settingsFileName) ||
           (length > 4 && sameLetters(name + length - 4, ".mzf"));
}

// A book or a folder given to the converter, as dropping it on the program gives it, is
// refused before any file is read or written: the converter would otherwise work in the
// folder it was started in and leave its settings file there. Other arguments are ignored.
void refuseBooksGiven() {
    for (uint32_t i = 0; i < platform::argumentCount(); ++i) {
        char shown[1024];
        const platform::Named named = platform::whatArgumentNames(i, shown, sizeof shown);
        if (named == platform::Named::nothing || named == platform::Named::currentFolder ||
            (named == platform::Named::file && isAnInputOfTheRun(shown)))
            continue;
        ReportText detail;
        detail.text("\"").shown(reinterpret_cast<const uint8_t*>(shown),
                                uint32_t(std::strlen(shown)));
        detail.text(named == platform::Named::file ? "\" is a file" : "\" is a folder");
        detail.text(": veltrana converts text.txt in the folder it is started in; books go to ");
        detail.text("veltrana-book").text(platform::programSuffix);
        failRun(codeInvalidParameter, detail.terminated());
    }
}

} // namespace

void runConversion() {
    startRun();
    refuseBooksGiven();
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
