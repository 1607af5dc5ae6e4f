// The one way composed text leaves the text flow: the flow places each line here and says when
// a page is complete. Where the lines are drawn, how pages are encoded and when their files are
// written is the business of whoever receives them: a run's page pipeline
// (output/page_pipeline.h) hands itself over here when it starts, so the flow never calls into
// a layer above it.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

struct PageReceiver {
    // Places the line with its glyphs' top row on penY, beginning at penX, on the page being
    // composed. Gives the pen's x after the line: penX plus the advance widths of its bytes.
    int32_t (*placeLine)(const ShortString& line, int32_t penX, int32_t penY);
    // Every line of page `pageNumber` has been placed; the lines placed from now on belong to
    // the next page. Page 1 first creates and enters the output folder.
    void (*pageFinished)(int32_t pageNumber);
    // Once at the end, after the last page has been finished: writes every page file not yet
    // written, in page order, and ends the receiver's threads.
    void (*pagesFinished)();
};

// From now on the lines and pages go to `receiver`, which lives as long as it receives.
void receivePagesBy(const PageReceiver* receiver);

// The calls of the flow, handed to the receiver. Without one nothing is placed or written and
// placeLine gives penX back: a flow runs with a receiver.
int32_t placeLine(const ShortString& line, int32_t penX, int32_t penY);
void pageFinished(int32_t pageNumber);
void pagesFinished();
