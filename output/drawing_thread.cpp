#include "output/drawing_thread.h"

#include "fileio/platform.h"
#include "layout/glyph_drawing.h"
#include "page/page_raster.h"

#include <cstring>

namespace {

enum class Entry : uint8_t { line, pageEnd, stop };

struct QueuedLine {
    Entry kind;
    int32_t penX, penY; // for a page end, penX is the page number
    ShortString line;
};

// The lines go over in batches, so that the threads wake each other once a batch, not once a
// line: a page of the default layout is some 1,200 lines.
constexpr uint32_t batchLength = 64;
constexpr uint32_t batchCount = 32; // a page of the default layout and more
struct Batch {
    uint32_t count;
    QueuedLine entries[batchLength];
};
Batch batches[batchCount];
uint32_t head;        // the batch the run's thread fills
bool filling = false; // the run's thread holds batches[head]
uint32_t tail;        // the batch the drawing thread draws
platform::Semaphore freeBatches = platform::noSemaphore;
platform::Semaphore fullBatches = platform::noSemaphore;
platform::ThreadJob job;
platform::ThreadHandle thread;
bool running = false;

// Touched by the drawing thread alone while it runs.
uint8_t* target;
bool clearTarget;
PageDrawn onPageDrawn;

void drawQueuedLines(void*) {
    for (;;) {
        platform::waitSemaphore(fullBatches);
        const Batch& batch = batches[tail];
        tail = (tail + 1) % batchCount;
        if (clearTarget && batch.entries[0].kind != Entry::stop) { // not when only stopping
            std::memset(target, 0, pageSize.bytes);
            clearTarget = false;
        }
        for (uint32_t i = 0; i < batch.count; ++i) {
            const QueuedLine& entry = batch.entries[i];
            if (entry.kind == Entry::line) {
                drawLineInto(target, entry.line, entry.penX, entry.penY);
            } else if (entry.kind == Entry::pageEnd) {
                const NextRaster next = onPageDrawn(entry.penX, target);
                target = next.raster;
                clearTarget = next.clearFirst;
            }
        }
        const Entry last = batch.entries[batch.count - 1].kind;
        platform::postSemaphore(freeBatches);
        if (last == Entry::stop) return;
    }
}

// A page end or a stop closes its batch and hands it over at once.
void queueEntry(Entry kind, const ShortString* line, int32_t penX, int32_t penY) {
    if (!filling) {
        platform::waitSemaphore(freeBatches);
        batches[head].count = 0;
        filling = true;
    }
    Batch& batch = batches[head];
    QueuedLine& entry = batch.entries[batch.count++];
    entry.kind = kind;
    entry.penX = penX;
    entry.penY = penY;
    if (line != nullptr) entry.line = *line;
    if (batch.count == batchLength || kind != Entry::line) {
        head = (head + 1) % batchCount;
        filling = false;
        platform::postSemaphore(fullBatches);
    }
}

} // namespace

bool startDrawingThread(uint8_t* raster, PageDrawn pageDrawn) {
    if (freeBatches == platform::noSemaphore) freeBatches = platform::makeSemaphore(batchCount);
    if (fullBatches == platform::noSemaphore) fullBatches = platform::makeSemaphore(0);
    if (freeBatches == platform::noSemaphore || fullBatches == platform::noSemaphore) return false;
    head = tail = 0;
    filling = false;
    target = raster;
    clearTarget = false;
    onPageDrawn = pageDrawn;
    job = {drawQueuedLines, nullptr};
    running = platform::startThread(&job, &thread);
    return running;
}

int32_t queueLine(const ShortString& line, int32_t penX, int32_t penY) {
    queueEntry(Entry::line, &line, penX, penY);
    return penAfterLine(line, penX);
}

void queuePageEnd(int32_t pageNumber) {
    queueEntry(Entry::pageEnd, nullptr, pageNumber, 0);
}

void stopDrawingThread() {
    if (!running) return;
    queueEntry(Entry::stop, nullptr, 0, 0);
    platform::joinThread(thread);
    running = false;
}
