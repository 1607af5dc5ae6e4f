#include "book/settings_text.h"

#include "settings/default_settings.h"

#include <cstdlib>

namespace {

constexpr int lineSpacingLine = 4;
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

// "Page format (BMP, PNG or JPEG):" and "Number of columns (1-8):".
const char formatLabel[] = "\xD4\xEE\xF0\xEC\xE0\xF2 \xF1\xF2\xF0\xE0\xED\xE8\xF6 (BMP, PNG "
                           "\xE8\xEB\xE8 JPEG):";
const char columnsLabel[] = "\xD7\xE8\xF1\xEB\xEE \xEA\xEE\xEB\xEE\xED\xEE\xEA (1-8):";

std::string formatLine(const PageSettings& page) {
    switch (page.format) {
    case PageFormatChoice::png:
        return "PNG";
    case PageFormatChoice::jpeg:
        return page.jpegQuality == 0 ? "JPEG" : "JPEG " + std::to_string(page.jpegQuality);
    case PageFormatChoice::unset:
    case PageFormatChoice::bmp:
        break;
    }
    return "BMP";
}

} // namespace

ColumnEdges columnEdges(int columns) {
    ColumnEdges edges = defaultEdges;
    if (columns >= pageColumns || columns < 1) return edges;
    const int gap = defaultEdges.left[1] - defaultEdges.right[0];
    const int first = defaultEdges.left[0];
    const int last = defaultEdges.right[pageColumns - 1];
    // A column spans `width` pixel steps from its left x to its right x.
    const int width = (last - first - (columns - 1) * gap) / columns;
    for (int k = 0; k < columns; ++k) {
        edges.left[k] = first + k * (width + gap);
        edges.right[k] = edges.left[k] + width;
    }
    return edges;
}

std::string settingsFileText(const PageSettings& page) {
    const ColumnEdges edges = columnEdges(page.columns);
    std::string file;
    for (int line = 1; line <= defaultSettingsLineCount; ++line) {
        if (line == lineSpacingLine)
            file += std::to_string(page.lineSpacing);
        else if (line >= firstRightLine)
            file += std::to_string(edges.right[line - firstRightLine]);
        else if (line >= firstLeftLine && line < firstLeftLine + pageColumns)
            file += std::to_string(edges.left[line - firstLeftLine]);
        else
            file += defaultSettingsLines[line - 1];
        file += "\r\n";
    }
    if (page.format == PageFormatChoice::unset && page.columns == pageColumns) return file;
    file += std::string(formatLabel) + "\r\n" + formatLine(page) + "\r\n";
    file += std::string(columnsLabel) + "\r\n" + std::to_string(page.columns) + "\r\n";
    return file;
}
