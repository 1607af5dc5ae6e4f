// Fuzz target: the text flow and glyph drawing on any text, settings and a generated font.
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return runFuzzInput(fuzzing::flowTextFromBytes, data, size);
}
