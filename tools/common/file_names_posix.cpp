/*
 * Forwards to fopen, so errno holds what that call left.
 */
#include "common/file_names.h"

FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
