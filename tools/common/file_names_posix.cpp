/*
 * Passes names to the C library unchanged and classifies them with stat, which follows symbolic
 * links and opens nothing, so a pipe cannot block it.
 */
#include "common/file_names.h"

#include <sys/stat.h>

FILE* openFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::string notPlainFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return "";
    if (S_ISDIR(status.st_mode)) return "a folder";
    if (S_ISFIFO(status.st_mode)) return "a named pipe";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "a device";
}
