// Fuzz target: the plain text reader (UTF-8, UTF-16 and named encodings, the paragraph rules), and
// the code page output.
#include "fuzz/book_text_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bookfuzzing::readPlainTextFromBytes(data, size);
    return 0;
}
