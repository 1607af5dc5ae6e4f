// Fuzz target: the settings reader, and parseNumber on every line, on the bytes of a settings file.
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return runFuzzInput(fuzzing::readSettingsFromBytes, data, size);
}
