// Fuzz target: the strip-font loader on the bytes of a font file.
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return runFuzzInput(fuzzing::loadFontFromBytes, data, size);
}
