// The settings file veltrana-book writes beside the text: the converter's default file with the
// line spacing of the font on line 4 and, when asked, the page format and the columns a page on
// lines 35 to 38.
#pragma once

#include <string>

constexpr int pageColumns = 8;

enum class PageFormatChoice { unset, bmp, png, jpeg };

struct PageSettings {
    int lineSpacing = 15;
    PageFormatChoice format = PageFormatChoice::unset;
    int jpegQuality = 0; // 1 to 100, or 0 for the converter's own default
    int columns = pageColumns;
};

// The left and the right x of every column, lines 18 to 25 and 27 to 34.
struct ColumnEdges {
    int left[pageColumns];
    int right[pageColumns];
};

// The default edges for 8 columns. For fewer, `columns` columns of one width from the default
// left x of column 1 to at most the default right x of column 8, with the default gap between
// column 1 and 2 between each two of them; the pixels that do not divide evenly stay at the
// right edge, and the columns not used keep their default edges.
ColumnEdges columnEdges(int columns);

// The whole file, CR LF after every line: the 34 lines of the default file, and lines 35 to 38
// only when a format is given or fewer columns than 8 are asked for.
std::string settingsFileText(const PageSettings& page);
