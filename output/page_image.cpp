#include "output/page_image.h"

#include "fileio/report_text.h"
#include "output/bmp_page.h"
#include "output/drawing_thread.h"
#include "output/jpeg_page.h"
#include "output/output_folder.h"
#include "output/png_page.h"
#include "settings/settings_file.h"

void composePageFileName(int32_t pageNumber, PageFormat format, ShortString& name) {
    ReportText digits;
    digits.decimal(pageNumber);
    // Right-aligned in a field of six, held in eight characters, leading blanks made zeros.
    char field[8];
    uint32_t width = digits.length < 6 ? 6 : digits.length;
    if (width > 8) width = 8;
    const uint32_t blanks = digits.length < 6 ? 6 - digits.length : 0;
    for (uint32_t i = 0; i < width; ++i)
        field[i] = i < blanks ? '0' : digits.data[i - blanks];
    name.assign("P1");
    for (uint32_t i = 0; i < width; ++i)
        name.append(uint8_t(field[i]));
    name.append(entryOfFormat(format).extension);
}

void composePageFileName(int32_t pageNumber, ShortString& name) {
    composePageFileName(pageNumber, settings.pageFormat, name);
}

void writeChecked(BlockFile& file, const void* bytes, uint32_t count) {
    writeBlock(file, bytes, count);
    checkIo();
}

void writePageFile(int32_t pageNumber, void (*writeContents)(BlockFile& file)) {
    ShortString name;
    composePageFileName(pageNumber, name);
    BlockFile& file = sharedBlockFile;
    assignFile(file, name, "page file");
    createForWriting(file, 1);
    checkIo();
    writeContents(file);
    closeFile(file);
    checkIo();
}

namespace {

// With a drawing thread, a BMP page is written while the thread draws the next one.
int32_t heldPage; // 0 while none is held
const uint8_t* heldPixels;

void writeHeldPixels(BlockFile& file) {
    writeBmpPixels(file, heldPixels);
}

void writeHeldPage() {
    if (heldPage == 0) return;
    writePageFile(heldPage, writeHeldPixels);
    heldPage = 0;
}

void writeBmpBehindTheDrawing(int32_t pageNumber) {
    writeHeldPage(); // the page before, while this one's last lines are drawn
    heldPixels = finishDrawnPage();
    heldPage = pageNumber;
    turnDrawnPage();
}

} // namespace

void writePage(int32_t pageNumber) {
    if (pageNumber == 1) enterOutputFolder();
    switch (settings.pageFormat) {
    case PageFormat::bmp:
        if (drawingOnThread())
            writeBmpBehindTheDrawing(pageNumber);
        else
            writePageFile(pageNumber, writeBmpPage);
        break;
    case PageFormat::png:
        startPngPage(pageNumber);
        break;
    case PageFormat::jpeg:
        writePageFile(pageNumber, writeJpegPage);
        break;
    }
}

void finishPageFiles() {
    writeHeldPage();
    stopDrawingThread();
    finishPngPages();
}
