/*
 * Puts a throttled page count and read percentage on standard error. noteProgress draws at most
 * once per interval, and endProgress clears that line and leaves a closing one. Both print only if
 * onTerminal agrees, which asks the platform once and keeps the answer.
 */
#include "fileio/progress_line.h"

#include "fileio/platform.h"
#include "fileio/report_text.h"

namespace {

constexpr uint64_t redrawInterval = 100; // milliseconds

enum class Terminal : uint8_t { unknown, yes, no };
Terminal terminal = Terminal::unknown;
bool drawnBefore = false;
uint64_t lastDrawn = 0;

// Per cent of the text's bytes taken from the file so far, those still in the buffer excepted.
int32_t shareRead(TextFile& text) {
    uint64_t position = 0;
    uint64_t size = 0;
    if (!text.isOpen || platform::queryPosition(text.handle, &position) != 0 ||
        platform::querySize(text.handle, &size) != 0 || size == 0)
        return 0;
    // The file position runs ahead of the reader by the unread part of the buffer: at position
    // 4096 with 1000 bytes unread, 3096 count as read, 30 per cent of 10000.
    const uint64_t buffered = text.fillCount - text.readPosition;
    const uint64_t read = position > buffered ? position - buffered : 0;
    return int32_t(read >= size ? 100 : read * 100 / size);
}

bool onTerminal() {
    if (terminal == Terminal::unknown)
        terminal = platform::standardErrorIsTerminal() ? Terminal::yes : Terminal::no;
    return terminal == Terminal::yes;
}

} // namespace

void noteProgress(int32_t pagesWritten, TextFile& text) {
    if (!onTerminal()) return;
    const uint64_t now = platform::monotonicMilliseconds();
    // The first call draws at once, as lastDrawn holds no time yet.
    if (drawnBefore && now - lastDrawn < redrawInterval) return;
    drawnBefore = true;
    lastDrawn = now;
    ReportText line;
    line.text("veltrana: ").decimal(pagesWritten).text(pagesWritten == 1 ? " page" : " pages");
    line.text(" written, ").decimal(shareRead(text)).text("% of text.txt read");
    platform::showProgressLine(line.data, line.length);
}

void endProgress(int32_t pages, const char* folder) {
    platform::clearProgressLine();
    if (!onTerminal()) return;
    ReportText line;
    line.decimal(pages).text(pages == 1 ? " page in " : " pages in ").text(folder);
    platform::showClosingLine(line.data, line.length);
}
