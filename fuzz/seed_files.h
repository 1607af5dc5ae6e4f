// The first inputs of each fuzz target: one file an input, in a folder named after the target
// inside the folder the seed maker is given.
#pragma once

#include <fstream>
#include <string>
#include <sys/stat.h>

inline std::string seedFolder;

inline void writeSeed(const std::string& target, const std::string& name,
                      const std::string& bytes) {
    const std::string dir = seedFolder + "/" + target;
    mkdir(dir.c_str(), 0777);
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
