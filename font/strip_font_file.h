// Strip-font files made from a description instead of from a TrueType font: the small fonts
// that the tests, the fuzz seeds and the benchmarks load. The file is laid out exactly as
// loadStripFont reads it (strip_font.h): an 8-bit BMP with its pixel data at byte 1078, a grey
// palette, rows stored bottom first and padded to a multiple of 4 bytes, the bottom row the
// marker row. It may describe broken fonts too (a strip wider than its cells, any height).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct StripFontImage {
    std::vector<int> widths; // the cells of codes 32, 33, ..., each as wide as its glyph
    int32_t height = 3;      // image height with the marker row; a file holds at least that row
    // The glyph pixels: ink(code, row, column), rows counted from the top row as 1, columns
    // from the cell's left edge as 1.
    std::function<bool(int code, int row, int column)> ink = [](int, int, int) { return false; };
    int trailingPixels = 0; // marker-row pixels after the last marker (a broken strip)

    int imageWidth() const;
    std::string file() const;
};

// Every glyph of codes 32 to 254 `width` pixels wide, `height` rows with the marker row, every
// glyph pixel of codes 33 and up inked; the blank stays empty.
StripFontImage uniformStripFont(int width, int height);
