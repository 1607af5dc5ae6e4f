// Writes the benchmark inputs:
//   veltrana-bench-input text BYTES FILE   the benchmark text, BYTES long
//   veltrana-bench-input hyphenated BYTES FILE   the same words with soft hyphens, BYTES long
//   veltrana-bench-input font FILE         the generated test strip font
#include "bench/bench_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int writeFile(const char* path, const std::string& bytes) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "text") == 0)
        return writeFile(argv[3], benchText(std::strtoull(argv[2], nullptr, 10)));
    if (argc == 4 && std::strcmp(argv[1], "hyphenated") == 0)
        return writeFile(argv[3], benchText(std::strtoull(argv[2], nullptr, 10), true));
    if (argc == 3 && std::strcmp(argv[1], "font") == 0) return writeFile(argv[2], testFontFile());
    std::fprintf(stderr, "usage: %s text BYTES FILE | hyphenated BYTES FILE | font FILE\n",
                 argv[0]);
    return 2;
}
