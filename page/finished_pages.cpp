/*
 * Keeps one shared receiver pointer and forwards the flow's calls through its function pointers,
 * testing for null at each call.
 */
#include "page/finished_pages.h"

namespace {

const PageReceiver* pageReceiver = nullptr;

} // namespace

// Null detaches the current receiver.
void receivePagesBy(const PageReceiver* receiver) {
    pageReceiver = receiver;
}

int32_t placeLine(const ShortString& line, int32_t penX, int32_t penY) {
    if (pageReceiver == nullptr) return penX;
    return pageReceiver->placeLine(line, penX, penY);
}

void pageFinished(int32_t pageNumber) {
    if (pageReceiver != nullptr) pageReceiver->pageFinished(pageNumber);
}

void pagesFinished() {
    if (pageReceiver != nullptr) pageReceiver->pagesFinished();
}
