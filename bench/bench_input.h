// The inputs of the benchmarks, made the same way on every machine: a text of Russian-like
// Windows-1251 words and English words in paragraphs of realistic lengths with CR LF line ends,
// and a strip font of realistic widths (about 7 pixels on average, 16 rows with the marker row).
#pragma once

#include <cstdint>
#include <string>

// The first `size` bytes of the benchmark text. The same size always gives the same bytes,
// and a shorter text is the start of a longer one. With `softHyphens` the same words carry
// soft hyphens (byte 173) between their syllables, two letters at least on either side, as a
// hyphenating veltrana-text would write them: the text for a typeset run (settings line 40).
std::string benchText(uint64_t size, bool softHyphens = false);

// The strip-font file of the generated test font, codes 32 to 255.
std::string testFontFile();
