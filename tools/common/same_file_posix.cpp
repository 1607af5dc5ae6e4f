/*
 * Compares what stat reports after following links; a name it cannot examine matches nothing.
 */
#include "common/same_file.h"

#include <sys/stat.h>

bool isSameFile(const std::string& first, const std::string& second) {
    struct stat one, other;
    if (stat(first.c_str(), &one) != 0 || stat(second.c_str(), &other) != 0) return false;
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}
