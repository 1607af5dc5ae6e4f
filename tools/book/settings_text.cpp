/*
 * Builds the settings file in memory from a table of 34 default lines, replacing the line spacing
 * and filling in the column edges. The edges come from a fixed table for 8 columns and are
 * computed for fewer. Values are found by line number, so no line may be added or dropped among
 * the first 34. Page format and column count follow as two more pairs of label and value when
 * either differs from the default.
 */
#include "book/settings_text.h"

namespace {

// The converter's default settings file, line for line, the labels in Windows-1251.
const char* const defaultLines[34] = {
    "\xE8\xEC\xFF \xF8\xF0\xE8\xF4\xF2\xE0:",
    "TimesNewRoman13.mzf",
    "\xEC\xE5\xE6\xF1\xF2\xF0\xEE\xF7\xED\xFB\xE9 \xE8\xED\xF2\xE5\xF0\xE2\xE0\xEB:",
    "15",
    "\xF6\xE2\xE5\xF2 \xF4\xEE\xED\xE0 rgb:",
    "255",
    "255",
    "255",
    "\xF6\xE2\xE5\xF2 \xF2\xE5\xEA\xF1\xF2\xE0 rgb:",
    "0",
    "0",
    "0",
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:",
    "5",
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:",
    "2294",
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr, // left x, 18 to 25
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr, // right x, 27 to 34
};
// These three count lines from 1, while defaultLines is indexed from 0. The "15" in the table at
// this line is never written, as the page's own spacing takes its place.
constexpr int lineSpacingLine = 4;
constexpr int firstLeftLine = 18;
constexpr int firstRightLine = 27;

// The widths here are not equal: column 1 spans 374, column 3 spans 373 and column 8 spans 360.
// The formula in columnEdges() would give 355 for each, so 8 columns must use the table.
const ColumnEdges defaultEdges = {
    {5, 410, 794, 1177, 1560, 1943, 2327, 2702},
    {379, 784, 1167, 1550, 1934, 2317, 2700, 3062},
};

// "Page format (BMP, PNG or JPEG):" and "Number of columns (1-8):".
const char formatLabel[] = "\xD4\xEE\xF0\xEC\xE0\xF2 \xF1\xF2\xF0\xE0\xED\xE8\xF6 (BMP, PNG "
                           "\xE8\xEB\xE8 JPEG):";
const char columnsLabel[] = "\xD7\xE8\xF1\xEB\xEE \xEA\xEE\xEB\xEE\xED\xEE\xEA (1-8):";

// Unset also gives BMP, which is needed when only the number of columns was changed. Quality 0
// leaves the number out, while 90 gives "JPEG 90".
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
    // Besides keeping the table for 8 columns, this guards the division below against 0 and the
    // arrays against an index past their end.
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
    for (int line = 1; line <= 34; ++line) {
        const char* text = defaultLines[line - 1];
        if (line == lineSpacingLine)
            file += std::to_string(page.lineSpacing);
        else if (text != nullptr)
            file += text;
        else if (line >= firstRightLine)
            file += std::to_string(edges.right[line - firstRightLine]);
        else
            file += std::to_string(edges.left[line - firstLeftLine]);
        file += "\r\n";
    }
    if (page.format == PageFormatChoice::unset && page.columns == pageColumns) return file;
    file += std::string(formatLabel) + "\r\n" + formatLine(page) + "\r\n";
    file += std::string(columnsLabel) + "\r\n" + std::to_string(page.columns) + "\r\n";
    return file;
}
