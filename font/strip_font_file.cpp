/*
 * Builds a strip font in memory as the bytes of a BMP file: the cell widths add up to the image
 * width, which sizes the header and the rows, and each pixel is then derived from the cell it
 * falls in.
 */
#include "font/strip_font_file.h"

#include "font/strip_font.h"
#include "page/bmp_header.h"

namespace {

constexpr char inkByte = 0;
constexpr char backgroundByte = char(255);

} // namespace

int StripFontImage::imageWidth() const {
    int total = trailingPixels;
    for (int w : widths)
        total += w;
    return total;
}

std::string StripFontImage::file() const {
    const int width = imageWidth();
    const auto stride = int(bmpRowBytes(width));
    const int rows = height < 1 ? 1 : height; // the marker row at least, whatever the header says
    uint8_t header[bmpHeaderBytes];
    // The header carries the height as set, even below 1, while the data size counts the rows
    // really written.
    composeBmpHeader(header, {width, height, uint32_t(stride * rows)});
    for (uint32_t i = 0; i < bmpPaletteEntries; ++i)
        putBmpPaletteEntry(header, i, uint8_t(i), uint8_t(i), uint8_t(i));
    std::string out(reinterpret_cast<const char*>(header), bmpHeaderBytes);
    for (int stored = 0; stored < rows; ++stored) {
        std::string row(size_t(stride), '\0');
        int x = 0;
        for (size_t cell = 0; cell < widths.size(); ++cell) {
            const int code = firstCellCode + int(cell);
            // A cell of width 0 writes no marker, so loadStripFont would give its code the next
            // cell's width.
            for (int column = 1; column <= widths[cell]; ++column, ++x) {
                // With height 3, stored row 1 asks ink for row 2 and stored row 2 for row 1.
                const bool dark =
                    stored == 0 ? column == widths[cell] : ink(code, height - stored, column);
                row[size_t(x)] = dark ? inkByte : backgroundByte;
            }
        }
        for (int t = 0; t < trailingPixels; ++t, ++x)
            row[size_t(x)] = backgroundByte;
        out += row;
    }
    return out;
}

StripFontImage uniformStripFont(int width, int height) {
    StripFontImage font;
    // One width short of cellCount, so code 255 gets no marker.
    font.widths.assign(cellCount - 1, width);
    font.height = height;
    font.ink = [](int code, int, int) { return code != 32; };
    return font;
}
