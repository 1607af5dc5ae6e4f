// Runs one fuzz input as a run of its own: in an emptied scratch folder (on tmpfs when there is
// one), with every record reset, and with the end of the run brought back here. In this build
// platform::endProcess does not end the process: it jumps back to runFuzzInput, which then puts
// back what the run changed for the process as a whole (signal handlers, open files, current
// folder) so that the next input starts like a fresh process.
#pragma once

#include <cstddef>
#include <cstdint>

using FuzzEntry = void (*)(const uint8_t* data, size_t size);

// Gives 0, as libFuzzer expects; a check that fails aborts instead.
int runFuzzInput(FuzzEntry entry, const uint8_t* data, size_t size);
