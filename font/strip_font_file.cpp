/*
 * Builds a strip font's bytes in memory from a description. The summed cell widths fix the row
 * length; header and grey palette come first, then the rows are appended bottom first, as
 * loadStripFont reads them. uniformStripFont only fills in a description.
 */
#include "font/strip_font_file.h"

#include "font/strip_font.h"

namespace {

constexpr uint32_t pixelDataOffset = 14 + 40 + 256 * 4;
constexpr char inkByte = 0;
constexpr char backgroundByte = char(255);

void putLittleEndian(std::string& out, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        out[at + size_t(i)] = char(value >> (8 * i));
}

} // namespace

int StripFontImage::imageWidth() const {
    int total = trailingPixels;
    for (int w : widths)
        total += w;
    return total;
}

std::string StripFontImage::file() const {
    const int width = imageWidth();
    // Rounded up to a multiple of 4: width 5 gives 8, the padding staying 0.
    const int stride = (width + 3) / 4 * 4;
    std::string out(pixelDataOffset, '\0');
    out[0] = 'B';
    out[1] = 'M';
    putLittleEndian(out, 10, pixelDataOffset, 4);
    putLittleEndian(out, 14, 40, 4);
    putLittleEndian(out, 18, uint32_t(width), 4);
    putLittleEndian(out, 22, uint32_t(height), 4);
    putLittleEndian(out, 26, 1, 2);
    putLittleEndian(out, 28, 8, 2);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            out[size_t(54 + 4 * i + c)] = char(i);
    // A height below 1 still gets its marker row; the header keeps the height as given.
    const int rows = height < 1 ? 1 : height;
    for (int stored = 0; stored < rows; ++stored) {
        std::string row(size_t(stride), '\0');
        int x = 0;
        for (size_t cell = 0; cell < widths.size(); ++cell) {
            const int code = firstCellCode + int(cell);
            // A cell of width 0 gets no marker, so on loading the next cell's width falls to its
            // code.
            for (int column = 1; column <= widths[cell]; ++column, ++x) {
                // With height 3, stored row 1 is glyph row 2 and stored row 2 is glyph row 1.
                const bool dark =
                    stored == 0 ? column == widths[cell] : ink(code, height - stored, column);
                row[size_t(x)] = dark ? inkByte : backgroundByte;
            }
        }
        for (int t = 0; t < trailingPixels; ++t, ++x)
            row[size_t(x)] = backgroundByte;
        out += row;
    }
    putLittleEndian(out, 2, uint32_t(out.size()), 4);
    return out;
}

StripFontImage uniformStripFont(int width, int height) {
    StripFontImage font;
    // 223 widths, codes 32 to 254: code 255 has no marker and keeps no width.
    font.widths.assign(cellCount - 1, width);
    font.height = height;
    font.ink = [](int code, int, int) { return code != 32; };
    return font;
}
