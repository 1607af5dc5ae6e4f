/*
 * Writes the settings file by walking the default file's lines and putting the page's own values
 * in place of some of them. The column edges are worked out first, from the text area, the number
 * of columns and the least gutter, so that the columns fill the area exactly. Optional lines
 * follow in a fixed order, each label before its value, and stop at the last one the page needs.
 * Since a line is known by its position alone, none before that may be left out.
 */
#include "book/settings_text.h"

#include "settings/default_settings.h"

#include <cstdlib>

namespace {

constexpr int lineSpacingLine = 4;
constexpr int textTopLine = 14;
constexpr int textBottomLine = 16;
constexpr int firstLeftLine = 18;
constexpr int firstRightLine = 27;

// The edges of the converter's default file, lines 18 to 25 and 27 to 34.
ColumnEdges readDefaultEdges() {
    ColumnEdges edges;
    for (int k = 0; k < pageColumns; ++k) {
        edges.left[k] = std::atoi(defaultSettingsLines[firstLeftLine - 1 + k]);
        edges.right[k] = std::atoi(defaultSettingsLines[firstRightLine - 1 + k]);
    }
    return edges;
}
const ColumnEdges defaultEdges = readDefaultEdges();

// Lines 35, 37, 39 and 41, in Windows-1251: "Формат страниц (BMP, PNG или JPEG):", "Число
// колонок (1-8):", "Набор строк (JUSTIFY, HYPHENS):", "Размер страницы (ширина, высота):".
const char formatLabel[] = "\xD4\xEE\xF0\xEC\xE0\xF2 \xF1\xF2\xF0\xE0\xED\xE8\xF6 (BMP, PNG "
                           "\xE8\xEB\xE8 JPEG):";
const char columnsLabel[] = "\xD7\xE8\xF1\xEB\xEE \xEA\xEE\xEB\xEE\xED\xEE\xEA (1-8):";
const char typesettingLabel[] = "\xCD\xE0\xE1\xEE\xF0 \xF1\xF2\xF0\xEE\xEA (JUSTIFY, HYPHENS):";
const char pageSizeLabel[] = "\xD0\xE0\xE7\xEC\xE5\xF0 \xF1\xF2\xF0\xE0\xED\xE8\xF6\xFB "
                             "(\xF8\xE8\xF0\xE8\xED\xE0, \xE2\xFB\xF1\xEE\xF2\xE0):";

std::string formatLine(const PageSettings& page) {
    switch (page.format) {
    case PageFormatChoice::png:
        return "PNG";
    case PageFormatChoice::jpeg:
        // A quality of 0 leaves the number out, while 85 gives "JPEG 85".
        return page.jpegQuality == 0 ? "JPEG" : "JPEG " + std::to_string(page.jpegQuality);
    case PageFormatChoice::bmp:
        return "BMP";
    case PageFormatChoice::unset:
        break;
    }
    return "";
}

std::string typesettingLine(const PageSettings& page) {
    if (page.justify && page.hyphens) return "JUSTIFY HYPHENS";
    return page.justify ? "JUSTIFY" : page.hyphens ? "HYPHENS" : "";
}

bool isCameraPage(const PageSettings& page) {
    return page.width == cameraPageWidth && page.height == cameraPageHeight;
}

// The last line after 34 that the page needs, or 34.
int lastLineNeeded(const PageSettings& page) {
    if (!isCameraPage(page)) return 43;
    if (page.justify || page.hyphens) return 40;
    if (page.columns != pageColumns) return 38;
    return page.format != PageFormatChoice::unset ? 36 : defaultSettingsLineCount;
}

} // namespace

ColumnEdges columnEdges(const PageSettings& page) {
    ColumnEdges edges = defaultEdges;
    const int columns = page.columns < 1             ? 1
                        : page.columns > pageColumns ? pageColumns
                                                     : page.columns;
    // Both edges belong to the area, hence the 1: the default area from 5 to 3062 spans 3058
    // pixels.
    const int span = page.area.right - page.area.left + 1;
    // The widths divide evenly when span + gutter is a multiple of the columns:
    // columns * width + (columns - 1) * gutter = span.
    int gutter = columns == 1 ? 0 : page.leastGutter;
    // This takes fewer steps than there are columns. For 8 columns and a least gutter of 26, 3058
    // + 26 leaves a remainder of 4, so the gutter grows to 30 and the width is (3058 - 210) / 8 =
    // 356. The first column then runs from 5 to 360, the second starts at 391, and the last ends
    // at 3062.
    while ((span + gutter) % columns != 0)
        ++gutter;
    const int width = (span - (columns - 1) * gutter) / columns;
    for (int k = 0; k < columns; ++k) {
        edges.left[k] = page.area.left + k * (width + gutter);
        edges.right[k] = edges.left[k] + width - 1;
    }
    return edges;
}

std::string settingsFileText(const PageSettings& page) {
    const ColumnEdges edges = columnEdges(page);
    std::string file;
    for (int line = 1; line <= defaultSettingsLineCount; ++line) {
        if (line == lineSpacingLine)
            file += std::to_string(page.lineSpacing);
        else if (line == textTopLine)
            file += std::to_string(page.area.top);
        else if (line == textBottomLine)
            file += std::to_string(page.area.bottom);
        else if (line >= firstRightLine)
            file += std::to_string(edges.right[line - firstRightLine]);
        else if (line >= firstLeftLine && line < firstLeftLine + pageColumns)
            file += std::to_string(edges.left[line - firstLeftLine]);
        else
            file += defaultSettingsLines[line - 1];
        file += "\r\n";
    }
    const std::string after[] = {
        formatLabel,
        formatLine(page),
        columnsLabel,
        page.columns == pageColumns ? "" : std::to_string(page.columns),
        typesettingLabel,
        typesettingLine(page),
        pageSizeLabel,
        std::to_string(page.width),
        std::to_string(page.height),
    };
    // When lastLineNeeded gives the default count, nothing is added.
    for (int line = defaultSettingsLineCount + 1; line <= lastLineNeeded(page); ++line)
        file += after[line - defaultSettingsLineCount - 1] + "\r\n";
    return file;
}
