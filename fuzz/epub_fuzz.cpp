// Fuzz target: the EPUB reader on archives, package documents and chapters, and the code page
// output.
#include "fuzz/book_text_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bookfuzzing::readEpubFromBytes(data, size);
    return 0;
}
