// The font veltrana-book renders when none is given.
#pragma once

#include <string>
#include <vector>

// The first of `candidates` that is a file (links followed); `warning` says so when it is not
// the first. Empty, or why none can be used.
std::string chooseDefaultFont(const std::vector<std::string>& candidates, std::string& chosen,
                              std::string& warning);
