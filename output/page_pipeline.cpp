#include "output/page_pipeline.h"

#include "fileio/platform.h"
#include "fileio/run_end.h"
#include "layout/glyph_drawing.h"
#include "output/drawing_thread.h"
#include "output/output_folder.h"
#include "output/page_image.h"
#include "output/page_writers.h"
#include "page/finished_pages.h"
#include "page/page_raster.h"
#include "settings/settings_file.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// A slot's state. The run's thread frees a slot once its file is written; whoever finishes the
// page (the drawing thread, or the run's thread without one) fills it; an encoder thread, or
// the filler itself, makes it ready.
enum SlotState : uint8_t { freeSlot, filledSlot, readySlot };

// A finished page a slot: with encoders, two more slots than threads (at most maxSlots), so
// that every thread has a page while the oldest is written and a thread that finishes before
// the oldest page's thread finds another page waiting; for BMP, one a raster. A JPEG page holds
// its encoded file until it is written (about 4.5 MB at quality 90), so the slots bound a JPEG
// run's memory.
constexpr int maxSlots = maxEncoderThreads + 1;
FinishedPage slots[maxSlots];
int slotCount = 1;

PageRaster secondRaster; // BMP: the page after the one being written is drawn here

const PageWriter* writer;
bool rastersAreSlots; // BMP: a page is written from the raster it was drawn in
uint32_t encoderCount;
bool drawing;

int32_t lastFinished;            // the newest page handed over by pageFinished
int32_t nextToWrite;             // the oldest page whose file is not written
bool writingPages;               // a page file or the output folder is being written
std::atomic<int32_t> jobsQueued; // jobs handed to the encoder threads so far
std::atomic<int32_t> jobsTaken;  // tickets the encoder threads have taken

// The encoder threads' jobs in the order they were queued, each with its ticket in the high
// half: a page number to encode, or 0 for a hand with the packing of the page being finished.
// Only the thread that finishes pages queues (and, once it is gone, the run's thread its
// stops). A page job is never overwritten before it is read: until that page is encoded and
// written, at most maxSlots more pages, and three hands each, can be queued. A hand may be:
// a thread that took its ticket and was held up for many pages finds a later ticket there, and
// then lends its hand (which is harmless at any time).
constexpr int32_t jobRing = 256;
std::atomic<uint64_t> jobs[jobRing];
std::atomic<int32_t> idleEncoders; // encoder threads waiting for a job, or about to

// A finished page is packed in bands of rows, taken one at a time by the thread that finished
// it and by idle encoder threads it asks for a hand, so that packing does not hold up the
// drawing of the next page (PNG pages are otherwise drawn and packed slower than they are
// compressed). nextBand counts past packBands between pages. Band b holds the rows from
// b * height / packBands up to the next band's first.
constexpr int packBands = 8;
constexpr int32_t maxPackHelpers = 3;
uint8_t* bandRaster;
uint8_t* bandRows;
std::atomic<int32_t> nextBand{packBands};
std::atomic<int32_t> bandsPacked{0};

platform::Semaphore jobsWaiting = platform::noSemaphore; // a post a job, or a stop
platform::Semaphore pagesReady = platform::noSemaphore;  // a post a page made ready
platform::ThreadJob encoderJobs[maxEncoderThreads];
platform::ThreadHandle encoderHandles[maxEncoderThreads];

bool threadsChosen = false; // for tests: the two below, not the processors, decide
uint32_t chosenEncoders;
bool drawingAllowed = true;

FinishedPage& slotOf(int32_t pageNumber) {
    return slots[pageNumber % slotCount];
}

// Packs bands of the page being finished until none is left to take. The band's raster and
// rows are read only once the band is taken, which orders them after their stores.
void packBandsLeft() {
    for (;;) {
        const int32_t band = nextBand.fetch_add(1, std::memory_order_acq_rel);
        if (band >= packBands) return;
        const int firstRow = band * pageSize.height / packBands;
        const int endRow = (band + 1) * pageSize.height / packBands;
        packRowBand(bandRaster, bandRows, firstRow, endRow - firstRow, true);
        bandsPacked.fetch_add(1, std::memory_order_release);
    }
}

void queueJob(int32_t pageNumber) {
    const int32_t queued = jobsQueued.load(std::memory_order_relaxed);
    jobs[queued % jobRing].store(uint64_t(uint32_t(queued)) << 32 | uint32_t(pageNumber),
                                 std::memory_order_relaxed);
    jobsQueued.store(queued + 1, std::memory_order_release);
    platform::postSemaphore(jobsWaiting);
}

// On an encoder thread `worker`: takes the jobs in the order they were queued, until a stop.
void encodePages(void* argument) {
    const int worker = int(reinterpret_cast<std::intptr_t>(argument));
    for (;;) {
        idleEncoders.fetch_add(1, std::memory_order_relaxed);
        platform::waitSemaphore(jobsWaiting);
        idleEncoders.fetch_sub(1, std::memory_order_relaxed);
        const int32_t ticket = jobsTaken.fetch_add(1);
        if (ticket >= jobsQueued.load(std::memory_order_acquire)) return; // a stop
        const uint64_t job = jobs[ticket % jobRing].load(std::memory_order_relaxed);
        const auto pageNumber = int32_t(uint32_t(job));
        if (uint32_t(job >> 32) != uint32_t(ticket) || pageNumber == 0) {
            packBandsLeft();
            continue;
        }
        FinishedPage& page = slotOf(pageNumber);
        writer->encode(worker, page);
        page.state.store(readySlot, std::memory_order_release);
        platform::postSemaphore(pagesReady);
    }
}

// Wakes the run's thread if it waits for a page. Without the semaphore nothing runs on a thread
// of its own, and a page is ready before the run's thread looks for it.
void tellPageReady() {
    if (pagesReady != platform::noSemaphore) platform::postSemaphore(pagesReady);
}

// Packs the page in `raster` into `rows`, clearing the raster, with the help of idle encoder
// threads; returns when every band is packed.
void packPage(uint8_t* raster, uint8_t* rows) {
    bandRaster = raster;
    bandRows = rows;
    bandsPacked.store(0, std::memory_order_relaxed);
    nextBand.store(0, std::memory_order_release);
    // Help only from threads that would otherwise wait: never behind a queued page.
    if (jobsQueued.load(std::memory_order_relaxed) == jobsTaken.load(std::memory_order_relaxed)) {
        int32_t helpers = idleEncoders.load(std::memory_order_relaxed);
        if (helpers > maxPackHelpers) helpers = maxPackHelpers;
        for (int32_t i = 0; i < helpers; ++i)
            queueJob(0);
    }
    packBandsLeft();
    while (bandsPacked.load(std::memory_order_acquire) != packBands)
        std::this_thread::yield(); // a band or two still being packed by a helper
}

// Page `pageNumber`, drawn into `raster`, becomes a finished page in its slot, which is free.
// On the drawing thread, or on the run's thread without one.
void fillSlot(int32_t pageNumber, uint8_t* raster) {
    FinishedPage& page = slotOf(pageNumber);
    page.pageNumber = pageNumber;
    page.failure[0] = '\0';
    page.raster = raster;
    if (rastersAreSlots) {
        page.state.store(readySlot, std::memory_order_release);
        tellPageReady();
        return;
    }
    if (encoderCount == 0) {
        packRowBand(raster, page.rows, 0, pageSize.height, true);
        writer->encode(0, page); // no encoder thread, and never two of these at once
        page.state.store(readySlot, std::memory_order_release);
        tellPageReady();
        return;
    }
    packPage(raster, page.rows);
    page.state.store(filledSlot, std::memory_order_relaxed);
    queueJob(pageNumber);
}

NextRaster onPageDrawn(int32_t pageNumber, uint8_t* raster) {
    fillSlot(pageNumber, raster);
    if (!rastersAreSlots) return {raster, false}; // packing has cleared it
    return {raster == pageRaster.pixels ? secondRaster.pixels : pageRaster.pixels, true};
}

// Writes the files of the pages up to `pageNumber` that are not written yet, in page order;
// waits for each to be ready when `wait` is set, else stops at the first that is not.
void writePagesUpTo(int32_t pageNumber, bool wait) {
    while (nextToWrite <= pageNumber) {
        FinishedPage& page = slotOf(nextToWrite);
        while (page.state.load(std::memory_order_acquire) != readySlot) {
            if (!wait) return;
            platform::waitSemaphore(pagesReady);
        }
        writingPages = true;
        writePageFile(*writer, page);
        writingPages = false;
        page.state.store(freeSlot, std::memory_order_release);
        ++nextToWrite;
    }
}

// Ends the drawing thread (which hands over the pages it finishes first), then the encoder
// threads, once they have encoded every page queued.
void endThreads() {
    stopDrawingThread();
    drawing = false;
    for (uint32_t i = 0; i < encoderCount; ++i)
        platform::postSemaphore(jobsWaiting);
    for (uint32_t i = 0; i < encoderCount; ++i)
        platform::joinThread(encoderHandles[i]);
    encoderCount = 0;
}

// Before a run error is reported: the pages finished so far go out, unless the error is a page
// write's own.
void writeFinishedPages() {
    if (!writingPages) writePagesUpTo(lastFinished, true);
}

void startEncoders() {
    encoderCount = 0;
    if (rastersAreSlots) return;
    const uint32_t wanted =
        threadsChosen ? chosenEncoders : encoderThreadsFor(platform::processorCount());
    if (wanted == 0) return;
    if (jobsWaiting == platform::noSemaphore) jobsWaiting = platform::makeSemaphore(0);
    if (jobsWaiting == platform::noSemaphore) return;
    for (uint32_t i = 0; i < wanted; ++i) {
        encoderJobs[i] = {encodePages, reinterpret_cast<void*>(std::intptr_t(i))};
        if (!platform::startThread(&encoderJobs[i], &encoderHandles[i])) break;
        ++encoderCount;
    }
}

int32_t placePipelineLine(const ShortString& line, int32_t penX, int32_t penY) {
    if (drawing) return queueLine(line, penX, penY);
    return drawLineInto(pageRaster.pixels, line, penX, penY);
}

void finishPipelinePage(int32_t pageNumber) {
    if (pageNumber == 1) {
        writingPages = true;
        enterOutputFolder();
        writingPages = false;
    }
    lastFinished = pageNumber;
    if (!rastersAreSlots) writePagesUpTo(pageNumber - slotCount, true); // its slot, freed
    if (drawing) {
        queuePageEnd(pageNumber);
        if (rastersAreSlots) {
            // BMP: the next page is drawn where the page before this one was, so that one is
            // written now. This page is not, even when it is drawn already: written at once, it
            // would leave the drawing thread nothing to draw beside the write, and the pages
            // would go in pairs, the flow waiting for the drawing between them. It is written
            // at the next page change, or by pagesFinished and the run's end.
            writePagesUpTo(pageNumber - 1, true);
            return;
        }
    } else {
        fillSlot(pageNumber, pageRaster.pixels);
        if (rastersAreSlots) { // the raster is drawn into again at once
            writePagesUpTo(pageNumber, true);
            std::memset(pageRaster.pixels, 0, pageSize.bytes);
        }
    }
    writePagesUpTo(pageNumber, false);
}

void finishPipelinePages() {
    writePagesUpTo(lastFinished, true);
    setRunEndWork(nullptr, nullptr);
    endThreads();
    receivePagesBy(nullptr);
}

const PageReceiver pipelineReceiver = {placePipelineLine, finishPipelinePage, finishPipelinePages};

} // namespace

uint32_t encoderThreadsFor(uint32_t processors) {
    if (processors <= 2) return processors == 0 ? 1 : processors;
    return processors - 1 < maxEncoderThreads ? processors - 1 : maxEncoderThreads;
}

void choosePageThreads(uint32_t encoderThreads, bool drawingThread) {
    threadsChosen = true;
    chosenEncoders = encoderThreads < maxEncoderThreads ? encoderThreads : maxEncoderThreads;
    drawingAllowed = drawingThread;
}

void chooseThreadsByProcessors() {
    threadsChosen = false;
    drawingAllowed = true;
}

void startPagePipeline() {
    writer = &writerOf(settings.pageFormat);
    rastersAreSlots = writer->encode == nullptr;
    lastFinished = 0;
    nextToWrite = 1;
    writingPages = false;
    jobsQueued.store(0);
    jobsTaken.store(0);
    idleEncoders.store(0);
    nextBand.store(packBands);
    for (FinishedPage& page : slots)
        page.state.store(freeSlot);
    if (pagesReady == platform::noSemaphore) pagesReady = platform::makeSemaphore(0);
    // Without the semaphore no thread can wait for another: everything on the run's thread.
    const bool threads = pagesReady != platform::noSemaphore;
    if (threads) startEncoders();
    drawing = threads && drawingAllowed && startDrawingThread(pageRaster.pixels, onPageDrawn);
    if (rastersAreSlots)
        slotCount = drawing ? 2 : 1;
    else
        slotCount = encoderCount == 0
                        ? 1
                        : (int(encoderCount) + 2 < maxSlots ? int(encoderCount) + 2 : maxSlots);
    setRunEndWork(writeFinishedPages, endThreads);
    receivePagesBy(&pipelineReceiver);
}
