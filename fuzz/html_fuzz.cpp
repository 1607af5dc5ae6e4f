// Fuzz target: the HTML reader (and telling a book's kind), and the code page output.
#include "fuzz/book_text_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bookfuzzing::readHtmlFromBytes(data, size);
    return 0;
}
