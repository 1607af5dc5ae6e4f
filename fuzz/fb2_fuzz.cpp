// Fuzz target: the FB2 reader on any XML, and the code page output.
#include "fuzz/book_text_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bookfuzzing::readFb2FromBytes(data, size);
    return 0;
}
