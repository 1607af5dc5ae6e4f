// The inputs of the benchmarks, made the same way on every machine: a text of Russian-like
// Windows-1251 words and English words in paragraphs of realistic lengths with CR LF line ends,
// and a strip font of realistic widths (about 7 pixels on average, 16 rows with the marker row).
#pragma once

#include <cstdint>
#include <string>

// The first `size` bytes of the benchmark text. The same size always gives the same bytes,
// and a shorter text is the start of a longer one.
std::string benchText(uint64_t size);

// The strip-font file of the generated test font, codes 32 to 255.
std::string testFontFile();
