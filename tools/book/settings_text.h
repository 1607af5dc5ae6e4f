// The settings file veltrana-book writes beside the text: the converter's default file with the
// line spacing of the font on line 4, the text area and columns of the page on lines 14 to 34,
// and after line 34 the lines it needs of the page format (36), the columns (38), the
// typesetting words (40) and the page size (42, 43).
#pragma once

#include <string>

constexpr int pageColumns = 8;
// The converter's page when lines 42 and 43 are not given.
constexpr int cameraPageWidth = 3072;
constexpr int cameraPageHeight = 2304;

enum class PageFormatChoice { unset, bmp, png, jpeg };

// Line 14 (top row), line 16 (lowest row), the left x of the first column and the right x of
// the last.
struct TextArea {
    int top;
    int bottom;
    int left;
    int right;
};

// The text area of the converter's default file.
constexpr TextArea cameraTextArea = {5, 2294, 5, 3062};

struct PageSettings {
    int lineSpacing = 15;
    PageFormatChoice format = PageFormatChoice::unset;
    int jpegQuality = 0; // 1 to 100, or 0 for the converter's own default
    int columns = pageColumns;
    int leastGutter = 26; // pixels free between two columns: 2 em of the font
    int width = cameraPageWidth;
    int height = cameraPageHeight;
    TextArea area = cameraTextArea;
    bool justify = false; // line 40's JUSTIFY
    bool hyphens = false; // line 40's HYPHENS
};

// The left and the right x of every column, lines 18 to 25 and 27 to 34.
struct ColumnEdges {
    int left[pageColumns];
    int right[pageColumns];
};

// page.columns columns of one width from area.left to area.right, all pixels used, with gutters
// of one width between them, the narrowest that is at least page.leastGutter and lets the
// widths divide evenly. The columns not used keep the default file's edges.
ColumnEdges columnEdges(const PageSettings& page);

// The blank pixels between column k and k + 1 of `edges`.
inline int gutterAfter(const ColumnEdges& edges, int k) {
    return edges.left[k + 1] - edges.right[k] - 1;
}

// The whole file, CR LF after every line: 34 lines, then the lines after them up to the last
// one needed (36 for a format, 38 for other than 8 columns, 40 for a typesetting word, 43 for a
// page other than 3072 x 2304), every label written and a value line not needed left empty.
std::string settingsFileText(const PageSettings& page);
