/*
 * Holds the table of device presets and the arithmetic that fits a page to its size. Font size,
 * margin and line spacing are derived from the shorter side, so a page turned on its side gets the
 * same ones. textAreaFor turns a margin into edges, and fitColumnsToLines then works on those
 * edges, so the area must be set before it is called.
 */
#include "book/device_presets.h"

#include <cmath>
#include <cstdio>

// Fields go by position: "frame" has 2 columns, a 16 pixel font and a margin of 24.
// devicePresetCount must match the rows: with one too few, the last element has a null name, which
// the loops below would read as a string.
const DevicePreset devicePresets[devicePresetCount] = {
    {"camera", 3072, 2304, 8, 13, 0, "a camera's screen, zoomed into a column"},
    {"frame", 1024, 768, 2, 16, 24, "a photo frame of 1024 x 768 (8 inch and less)"},
    {"frame-wide", 1280, 800, 2, 19, 26, "a photo frame of 1280 x 800 (10 inch)"},
    {"tv", 1920, 1080, 2, 28, 54, "a television or monitor of 1920 x 1080"},
    {"tv-4k", 3840, 2160, 3, 38, 108, "a television of 3840 x 2160"},
    {"phone", 1080, 2400, 1, 32, 40, "a phone held upright, 1080 x 2400"},
    {"ereader", 1072, 1448, 1, 32, 40, "an e-book reader's picture viewer, 1072 x 1448"},
};

const DevicePreset* findDevicePreset(const std::string& name) {
    for (const DevicePreset& preset : devicePresets)
        if (name == preset.name) return &preset;
    return nullptr;
}

std::string devicePresetNames() {
    std::string names;
    for (const DevicePreset& preset : devicePresets)
        names += (names.empty() ? "" : ", ") + std::string(preset.name);
    return names;
}

std::string devicePresetTable() {
    std::string table = "name        page         columns  font   for\n";
    for (const DevicePreset& preset : devicePresets) {
        char line[160];
        std::snprintf(line, sizeof line, "%-11s %4d x %-4d   %d       %2d px  %s\n", preset.name,
                      preset.width, preset.height, preset.columns, preset.pixelSize,
                      preset.whatItIsFor);
        table += line;
    }
    return table + "Every preset makes JPEG pages.\n";
}

namespace {

int shorterSide(int width, int height) {
    return width < height ? width : height;
}

} // namespace

int fontSizeForPage(int width, int height) {
    const int size = int(std::lround(shorterSide(width, height) / 45.0));
    return size < 13 ? 13 : size;
}

int marginForPage(int width, int height) {
    return int(std::lround(shorterSide(width, height) / 32.0));
}

TextArea textAreaFor(int width, int height, int margin) {
    if (margin == 0) return cameraTextArea;
    // Edges are inclusive, hence the 1: 1024 x 768 with margin 24 gives top 24, bottom 743, left
    // 24, right 999.
    return {margin, height - 1 - margin, margin, width - 1 - margin};
}

void fitColumnsToLines(PageSettings& page,
                       const std::function<double(int columnWidth)>& lineLength) {
    constexpr double fewest = 55, most = 75, aim = 70;
    const auto widthOf = [&page](int columns) {
        PageSettings tried = page;
        tried.columns = columns;
        const ColumnEdges edges = columnEdges(tried);
        return edges.right[0] - edges.left[0] + 1;
    };
    page.columns = 1;
    // Tries the largest count first, so the first that fits is the most; if none does, the 1 set
    // above stays.
    for (int columns = pageColumns; columns > 1; --columns)
        if (lineLength(widthOf(columns)) >= fewest) {
            page.columns = columns;
            break;
        }
    // Lines too long for the count: the text area narrows, by the same on either side.
    for (int step = 0; step < 8; ++step) {
        const int width = widthOf(page.columns);
        const double length = lineLength(width);
        if (length <= most) break;
        // One column of 1000 pixels holding 100 characters is to become 700, so 150 go from either
        // side. The new width is measured again, as length need not shrink in proportion.
        const int narrower = int(width * aim / length);
        const int inset = (page.columns * (width - narrower) + 1) / 2;
        // Stops before the area gets too narrow to give each column a pixel.
        if (inset < 1 || page.area.right - page.area.left - 2 * inset < page.columns) break;
        page.area.left += inset;
        page.area.right -= inset;
    }
}

int leastLineSpacing(int width, int height, int pixelSize) {
    if (width == cameraPageWidth && height == cameraPageHeight) return 0;
    // Rounded up. For 1024 x 768 and a 16 pixel font this is 16 and the leading 19, so 19 is
    // returned.
    const int fiftieth = (shorterSide(width, height) + 49) / 50;
    const int leading = (pixelSize * 6 + 2) / 5; // 1.2 em, rounded
    return fiftieth > leading ? fiftieth : leading;
}
