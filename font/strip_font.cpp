#include "font/strip_font.h"

#include "fileio/file_access.h"
#include "fileio/io_codes.h"
#include "fileio/report_text.h"
#include "fileio/run_end.h"
#include "settings/settings_file.h"

StripFont stripFont;

namespace {

// Reads the pixel data forward through a buffer, consuming the same bytes in the same order
// as reading them one by one would, and failing with the same codes.
struct PixelReader {
    BlockFile* file;
    uint8_t buffer[16 * 1024];
    uint32_t at;
    uint32_t count;
    int64_t bufferEnd; // file position just past the buffered bytes
};

PixelReader reader;

void startReading(BlockFile& file, int32_t offset) {
    reader.file = &file;
    reader.at = 0;
    reader.count = 0;
    reader.bufferEnd = offset;
}

void refill() {
    reader.at = 0;
    reader.count = readAvailable(*reader.file, reader.buffer, sizeof reader.buffer);
    if (reader.count == 0) failIo(codeShortRead, IoOperation::read, *reader.file);
    checkIo();
    reader.bufferEnd += reader.count;
}

inline uint8_t nextPixel() {
    if (reader.at == reader.count) refill();
    return reader.buffer[reader.at++];
}

// Passes the row padding; past the buffer that is a seek, which fails beyond 2^31 - 1.
void skipBytes(uint32_t count) {
    const uint32_t buffered = reader.count - reader.at;
    if (count <= buffered) {
        reader.at += count;
        return;
    }
    const int64_t target = reader.bufferEnd + (count - buffered);
    reader.at = reader.count = 0;
    reader.bufferEnd = target;
    seekTo(*reader.file, target > INT32_MAX ? -1 : int32_t(target));
}

int32_t readHeaderField(BlockFile& file) {
    uint8_t bytes[4];
    readBlock(file, bytes, 4);
    checkIo();
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

// Whether the file begins with a BMP file's signature. Asked only once the font is refused,
// so that a loadable font is read exactly as it would be without the question.
bool beginsLikeBmp(BlockFile& file) {
    uint8_t signature[2] = {};
    seekTo(file, 0);
    const uint32_t got = readAvailable(file, signature, 2);
    takeIoResult();
    return got == 2 && signature[0] == 'B' && signature[1] == 'M';
}

[[noreturn]] void refuseFont(const char* limit, int64_t value) {
    ReportText detail;
    detail.text("font file \"");
    detail.shown(settings.fontFileName.bytes, settings.fontFileName.length);
    if (beginsLikeBmp(sharedBlockFile)) {
        detail.text("\": ").text(limit).text(" (it has ").decimal(value).text(")");
    } else {
        detail.text("\" is not a strip font: it does not begin like a BMP image (\"BM\"); ");
        detail.text("veltrana-font makes a strip font from a TrueType font");
    }
    failRun(codeFontTooLarge, detail.terminated());
}

// Gives the widest cell, so that a glyph too wide for a cell is refused once the row is read.
int32_t readMarkerRow(int32_t imageWidth) {
    int code = firstCellCode;
    int32_t run = 0;
    int32_t widest = 0;
    for (int32_t x = 0; x < imageWidth; ++x) {
        ++run;
        if (nextPixel() != 0) continue;
        if (code <= 255) {
            widest = run > widest ? run : widest;
            stripFont.advanceWidth[code++] = uint8_t(run);
        }
        run = 0; // markers after the one of code 255 are ignored
    }
    return widest;
}

void readGlyphRow(int row) {
    for (int code = firstCellCode; code <= 255; ++code) {
        uint8_t* cellRow = stripFont.glyphCell[code - firstCellCode].ink[row - 1];
        for (int x = 0; x < stripFont.advanceWidth[code]; ++x)
            cellRow[x] = nextPixel() != 255;
    }
}

bool rowHasInk(const uint8_t* row, int width) {
    for (int x = 0; x < width; ++x)
        if (row[x] != 0) return true;
    return false;
}

// Where each cell's ink lies, within its width, so that drawing can pass over blank rows.
void findInkRows() {
    const int rows = stripFont.fontHeight < 1 ? 0 : stripFont.fontHeight - 1; // loaded rows
    for (int code = firstCellCode; code <= 255; ++code) {
        const GlyphCell& cell = cellOf(uint8_t(code));
        const int width = stripFont.advanceWidth[code]; // at most cellSize once loaded
        int first = 0;
        while (first < rows && !rowHasInk(cell.ink[first], width))
            ++first;
        int end = rows;
        while (end > first && !rowHasInk(cell.ink[end - 1], width))
            --end;
        stripFont.inkRows[code] = {uint8_t(first), uint8_t(end)};
    }
    stripFont.inkRowsFound = true;
}

} // namespace

void loadStripFont() {
    BlockFile& file = sharedBlockFile;
    assignFile(file, settings.fontFileName, "font file");
    openForReadingOnly(file, 1);
    checkIo();
    seekTo(file, 10);
    const int32_t pixelOffset = readHeaderField(file);
    seekTo(file, 18);
    const int32_t imageWidth = readHeaderField(file);
    stripFont.fontHeight = readHeaderField(file);
    if (stripFont.fontHeight > maxFontHeight)
        refuseFont("a font may be at most 51 pixels high, marker row included",
                   stripFont.fontHeight);

    seekTo(file, pixelOffset);
    startReading(file, pixelOffset);
    const int32_t widest = readMarkerRow(imageWidth);
    if (widest > cellSize) refuseFont("a glyph may be at most 50 pixels wide", widest);
    const int64_t width = imageWidth;
    const auto padding = uint32_t(width % 4 == 0 ? 0 : 4 * (width / 4 + 1) - width);
    // A top-down image gives a height of 1 or less, down to -2^31, and so no glyph row.
    const int32_t glyphRows = stripFont.fontHeight > 1 ? stripFont.fontHeight - 1 : 0;
    for (int row = glyphRows; row >= 1; --row) {
        skipBytes(padding);
        readGlyphRow(row);
    }
    closeFile(file);
    checkIo();
    findInkRows();
}