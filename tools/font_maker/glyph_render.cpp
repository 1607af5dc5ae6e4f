#include "font_maker/glyph_render.h"

#include "common/file_names.h"
#include "font_maker/letters.h"
#include "font_maker/strip_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One way of making pixels of an outline: how it is hinted and how it is rasterised.
struct Rendering {
    FT_Int32 loadFlags;
    FT_Render_Mode renderMode;
};

constexpr Rendering monoHinted{FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO};
constexpr Rendering monoAutohinted{FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT,
                                   FT_RENDER_MODE_MONO};
constexpr Rendering monoUnhinted{FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING, FT_RENDER_MODE_MONO};
constexpr Rendering lightAutohinted{FT_LOAD_TARGET_LIGHT, FT_RENDER_MODE_LIGHT};
constexpr Rendering grayHinted{FT_LOAD_TARGET_NORMAL, FT_RENDER_MODE_NORMAL};
constexpr Rendering grayUnhinted{FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING, FT_RENDER_MODE_NORMAL};
// The outline as drawn, for telling a glyph's parts apart.
constexpr Rendering outlineAsDrawn{FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP,
                                   FT_RENDER_MODE_NORMAL};

Rendering renderingOf(RenderMode mode) {
    switch (mode) {
    case RenderMode::monoAutohint:
        return monoAutohinted;
    case RenderMode::light:
        return lightAutohinted;
    case RenderMode::gray:
        return grayHinted;
    case RenderMode::mono:
        break;
    }
    return monoHinted;
}

bool operator==(const Rendering& a, const Rendering& b) {
    return a.loadFlags == b.loadFlags && a.renderMode == b.renderMode;
}

// The other ways to draw a letter whose marks run together, in the order they are tried.
constexpr Rendering otherRenderings[] = {monoHinted, monoAutohinted, monoUnhinted, lightAutohinted,
                                         grayHinted};

// The glyph drawn large, without hinting: its 8-connected parts of ink are the parts the
// letter is meant to have.
constexpr int leastLargeSize = 128;
constexpr int mostLargeSize = 1024;
constexpr int largeThreshold = 128;

struct Renderer {
    FT_Library library;
    FT_Face face;
    FT_Size smallSize; // the requested pixel size
    FT_Size largeSize;
    int pixelSize;
    int largePixelSize;
    Rendering chosen;
    int threshold;
    std::vector<FT_Byte> fontFile; // the face reads from it
};

Renderer renderer;

std::string freeTypeProblem(const char* what, FT_Error error) {
    const char* text = FT_Error_String(error);
    char code[32];
    std::snprintf(code, sizeof code, "FreeType error %d", error);
    return std::string(what) + " (" + (text != nullptr ? text : code) + ")";
}

std::string openFace(const RenderRequest& request) {
    // The program reads the file, by a name of any letters; FreeType reads the bytes.
    FILE* file = openFile(request.fontPath, "rb");
    if (file == nullptr)
        return std::string("cannot open font file \"") + request.fontPath +
               "\": " + std::strerror(errno);
    FT_Byte chunk[1 << 16];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        renderer.fontFile.insert(renderer.fontFile.end(), chunk, chunk + got);
    const bool unread = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (unread)
        return std::string("cannot read font file \"") + request.fontPath +
               "\": " + std::strerror(readError);
    FT_Error error = FT_New_Memory_Face(renderer.library, renderer.fontFile.data(),
                                        FT_Long(renderer.fontFile.size()), 0, &renderer.face);
    if (error != 0) {
        renderer.face = nullptr;
        return freeTypeProblem(
            (std::string("cannot read font file \"") + request.fontPath + "\" as a font").c_str(),
            error);
    }
    error = FT_Set_Pixel_Sizes(renderer.face, 0, FT_UInt(request.pixelSize));
    if (error != 0)
        return freeTypeProblem((std::string("font file \"") + request.fontPath +
                                "\" has no size of " + std::to_string(request.pixelSize) +
                                " pixels")
                                   .c_str(),
                               error);
    return "";
}

// A second size of the open face, several times the requested one, to draw glyphs large at.
// False when the face has none: a font of bitmaps only.
bool addLargeSize() {
    if (!FT_IS_SCALABLE(renderer.face)) return false;
    renderer.smallSize = renderer.face->size;
    int large = 8 * renderer.pixelSize;
    large = large < leastLargeSize ? leastLargeSize : large > mostLargeSize ? mostLargeSize : large;
    renderer.largePixelSize = large;
    FT_Error error = FT_New_Size(renderer.face, &renderer.largeSize);
    if (error == 0) error = FT_Activate_Size(renderer.largeSize);
    if (error == 0) error = FT_Set_Pixel_Sizes(renderer.face, 0, FT_UInt(large));
    FT_Activate_Size(renderer.smallSize);
    return error == 0;
}

bool isInk(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column, int threshold) {
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[column / 8] >> (7 - column % 8)) & 1;
    return row[column] >= threshold;
}

const unsigned char* bitmapRow(const FT_Bitmap& bitmap, unsigned y) {
    const unsigned stride = unsigned(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    const unsigned stored = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
    return bitmap.buffer + stored * stride;
}

struct CopiedInk {
    int outside; // 0, or the first ink found off the canvas: -1 above it, 1 below it
    int cut;     // ink pixels left or right of the cell
};

// Copies the rendered glyph into the cell, its origin on the cell's left edge and on the
// baseline; ink left or right of the advance is cut off.
CopiedInk copyInk(MadeCell& cell) {
    const FT_GlyphSlot slot = renderer.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int columns = cell.width < cellSize ? cell.width : cellSize;
    CopiedInk copied{0, 0};
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmapRow(bitmap, y);
        const int canvasRow = canvasBaseline - slot->bitmap_top + int(y);
        for (unsigned x = 0; x < bitmap.width; ++x) {
            if (!isInk(bitmap, row, x, renderer.threshold)) continue;
            const int column = slot->bitmap_left + int(x);
            if (column < 0 || column >= columns) {
                ++copied.cut;
                continue;
            }
            if (canvasRow < 0 || canvasRow >= canvasRows) {
                copied.outside = canvasRow < 0 ? -1 : 1;
                return copied;
            }
            cell.ink[canvasRow][column] = 1;
        }
    }
    return copied;
}

// A part of a glyph drawn large, moved by a whole pixel of the requested size.
struct Move {
    int part;
    FT_Pos dx, dy; // 26.6, y up
};

// Loads the glyph at the active size, moves the contours of the moved parts, renders it.
FT_Error drawGlyph(FT_UInt glyph, const Rendering& rendering, const std::vector<int>* partOfContour,
                   const std::vector<Move>& moves) {
    FT_Error error = FT_Load_Glyph(renderer.face, glyph, rendering.loadFlags);
    if (error != 0) return error;
    FT_Outline& outline = renderer.face->glyph->outline;
    if (!moves.empty() && renderer.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        partOfContour != nullptr && size_t(outline.n_contours) == partOfContour->size()) {
        int first = 0;
        for (int contour = 0; contour < outline.n_contours; ++contour) {
            const int last = outline.contours[contour];
            for (const Move& move : moves)
                if (move.part == (*partOfContour)[size_t(contour)])
                    for (int point = first; point <= last; ++point) {
                        outline.points[point].x += move.dx;
                        outline.points[point].y += move.dy;
                    }
            first = last + 1;
        }
    }
    return FT_Render_Glyph(renderer.face->glyph, rendering.renderMode);
}

std::string renderCell(int byte, char32_t character) {
    MadeCell& cell = madeStrip.cell[byte - firstCellCode];
    std::memset(&cell, 0, sizeof cell);
    cell.character = character;
    cell.width = narrowCellWidth;
    if (cell.character == 0) return "";
    // Glyph index 0 is the font's replacement glyph, for characters the font lacks.
    const FT_UInt glyph = FT_Get_Char_Index(renderer.face, FT_ULong(cell.character));
    const FT_Error error = drawGlyph(glyph, renderer.chosen, nullptr, {});
    if (error != 0) {
        char what[64];
        std::snprintf(what, sizeof what, "cannot render the glyph of byte 0x%02X", byte);
        return freeTypeProblem(what, error);
    }
    const long advance = (renderer.face->glyph->advance.x + 32) >> 6;
    cell.width = advance < narrowCellWidth ? narrowCellWidth : advance > 9999 ? 9999 : int(advance);
    const CopiedInk copied = copyInk(cell);
    if (copied.outside == 0) return "";
    char text[96];
    std::snprintf(text, sizeof text,
                  "the glyph of byte 0x%02X lies more than %d pixels from the baseline", byte,
                  copied.outside < 0 ? canvasBaseline : canvasRows - canvasBaseline);
    return text;
}

// Numbers the 8-connected parts of a grid of pixels, ink[y * stride + x] nonzero for ink:
// label[y * width + x] is 0 for background, else the part's number from 1; area[n - 1] is the
// size of part n.
void numberParts(const uint8_t* ink, int stride, int width, int height, std::vector<int>& label,
                 std::vector<long>& area) {
    label.assign(size_t(width) * size_t(height), 0);
    area.clear();
    std::vector<int> pending;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!ink[y * stride + x] || label[size_t(y * width + x)] != 0) continue;
            area.push_back(0);
            const int part = int(area.size());
            label[size_t(y * width + x)] = part;
            pending.push_back(y * width + x);
            while (!pending.empty()) {
                const int at = pending.back();
                pending.pop_back();
                ++area.back();
                const int atX = at % width, atY = at / width;
                for (int ny = atY - 1; ny <= atY + 1; ++ny)
                    for (int nx = atX - 1; nx <= atX + 1; ++nx) {
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        if (!ink[ny * stride + nx] || label[size_t(ny * width + nx)] != 0) continue;
                        label[size_t(ny * width + nx)] = part;
                        pending.push_back(ny * width + nx);
                    }
            }
        }
}

std::vector<int> cellLabels;
std::vector<long> cellAreas;

int partsOfCell(const MadeCell& cell) {
    const int width = cell.width < cellSize ? cell.width : cellSize;
    numberParts(&cell.ink[0][0], cellSize, width, canvasRows, cellLabels, cellAreas);
    return int(cellAreas.size());
}

// The glyph drawn large: which of its parts count (specks smaller than a quarter of a pixel
// of the requested size would not survive it), where they lie, and which part each contour
// of the outline draws.
struct LargeGlyph {
    int parts;                         // the parts that count
    std::vector<int> partAt;           // of each pixel: its part that counts, or -1
    int width, height, left, top;      // the pixels' place: FreeType's bitmap
    std::vector<long long> area;       // of each part, in pixels
    std::vector<long long> sumX, sumY; // of the part's pixels' places, y down
    std::vector<int> partOfContour;    // -1 for a contour of no part that counts
};

std::vector<int> largeLabels;
std::vector<long> largeAreas;
std::vector<uint8_t> largeInk;

// The part that counts nearest to a pixel of the large glyph, within `reach` pixels; -1 for
// none. Of parts as near, the first in row order.
int partNear(const LargeGlyph& large, int x, int y, int reach) {
    for (int distance = 0; distance <= reach; ++distance)
        for (int ny = y - distance; ny <= y + distance; ++ny)
            for (int nx = x - distance; nx <= x + distance; ++nx) {
                if (std::abs(nx - x) != distance && std::abs(ny - y) != distance) continue;
                if (nx < 0 || ny < 0 || nx >= large.width || ny >= large.height) continue;
                const int part = large.partAt[size_t(ny) * size_t(large.width) + size_t(nx)];
                if (part >= 0) return part;
            }
    return -1;
}

FT_Error drawLarge(FT_UInt glyph, LargeGlyph& large) {
    FT_Activate_Size(renderer.largeSize);
    FT_Error error = FT_Load_Glyph(renderer.face, glyph, outlineAsDrawn.loadFlags);
    // The on-curve points of each contour, before rendering moves the outline about.
    std::vector<std::vector<FT_Vector>> contourPoints;
    if (error == 0 && renderer.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Outline& outline = renderer.face->glyph->outline;
        int first = 0;
        for (int contour = 0; contour < outline.n_contours; ++contour) {
            contourPoints.emplace_back();
            for (int point = first; point <= outline.contours[contour]; ++point)
                if (FT_CURVE_TAG(outline.tags[point]) == FT_CURVE_TAG_ON)
                    contourPoints.back().push_back(outline.points[point]);
            first = outline.contours[contour] + 1;
        }
    }
    if (error == 0) error = FT_Render_Glyph(renderer.face->glyph, outlineAsDrawn.renderMode);
    FT_Activate_Size(renderer.smallSize);
    if (error != 0) return error;

    const FT_GlyphSlot slot = renderer.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    large = LargeGlyph{};
    large.width = int(bitmap.width);
    large.height = int(bitmap.rows);
    large.left = slot->bitmap_left;
    large.top = slot->bitmap_top;
    largeInk.resize(size_t(large.width) * size_t(large.height));
    for (int y = 0; y < large.height; ++y) {
        const unsigned char* row = bitmapRow(bitmap, unsigned(y));
        for (int x = 0; x < large.width; ++x)
            largeInk[size_t(y * large.width + x)] = isInk(bitmap, row, unsigned(x), largeThreshold);
    }
    numberParts(largeInk.data(), large.width, large.width, large.height, largeLabels, largeAreas);
    // A part counts when it covers at least a quarter of a pixel of the requested size.
    const long long small = renderer.pixelSize, largeSize = renderer.largePixelSize;
    std::vector<int> counted(largeAreas.size(), -1);
    for (size_t part = 0; part < largeAreas.size(); ++part)
        if (largeAreas[part] * 4 * small * small >= largeSize * largeSize) {
            counted[part] = large.parts++;
            large.area.push_back(largeAreas[part]);
        }
    large.partAt.assign(largeLabels.size(), -1);
    large.sumX.assign(size_t(large.parts), 0);
    large.sumY.assign(size_t(large.parts), 0);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x) {
            const size_t at = size_t(y) * size_t(large.width) + size_t(x);
            if (largeLabels[at] == 0 || counted[size_t(largeLabels[at] - 1)] < 0) continue;
            const int part = counted[size_t(largeLabels[at] - 1)];
            large.partAt[at] = part;
            large.sumX[size_t(part)] += x;
            large.sumY[size_t(part)] += y;
        }
    // A contour's points lie on the edge of the ink it draws: its part is the one next to them.
    for (const std::vector<FT_Vector>& points : contourPoints) {
        std::vector<int> votes(size_t(large.parts), 0);
        for (const FT_Vector& point : points) {
            const int part = partNear(large, int(point.x >> 6) - large.left,
                                      large.top - 1 - int(point.y >> 6), 1);
            if (part >= 0) ++votes[size_t(part)];
        }
        int best = -1;
        for (int part = 0; part < large.parts; ++part)
            if (votes[size_t(part)] > 0 && (best < 0 || votes[size_t(part)] > votes[size_t(best)]))
                best = part;
        large.partOfContour.push_back(best);
    }
    return 0;
}

int floorDivide(long long number, long long divisor) {
    const long long quotient = number / divisor;
    return int(quotient * divisor > number ? quotient - 1 : quotient);
}

// How many parts of the large glyph the cell draws with a part of its own. A part of the cell
// belongs to the part of the large glyph that most of its pixels lie on or next to; a letter
// keeps its marks apart when each of its parts has one part of the cell, and no part of the
// cell is left over. Call it right after partsOfCell(cell).
int partsMatched(const MadeCell& cell, const LargeGlyph& large) {
    const int cellParts = int(cellAreas.size());
    const int width = cell.width < cellSize ? cell.width : cellSize;
    // Whole numbers only, so that every build finds the same: a place of the cell times
    // 2 * pixelSize is a place of the large glyph times 2 * largePixelSize.
    const long long small = renderer.pixelSize, largeSize = renderer.largePixelSize;
    const int reach = int((largeSize + small / 2) / small);
    std::vector<int> votes(size_t(cellParts) * size_t(large.parts), 0);
    for (int row = 0; row < canvasRows; ++row)
        for (int column = 0; column < width; ++column) {
            const int label = cellLabels[size_t(row) * size_t(width) + size_t(column)];
            if (label == 0) continue;
            // The pixel's centre, in pixels of the large glyph.
            const long long x = (2 * column + 1) * largeSize - 2 * small * large.left;
            const long long y =
                2 * small * large.top - (2 * (canvasBaseline - row) - 1) * largeSize;
            const int part =
                partNear(large, floorDivide(x, 2 * small), floorDivide(y, 2 * small), reach);
            if (part >= 0) ++votes[size_t(label - 1) * size_t(large.parts) + size_t(part)];
        }
    std::vector<int> cellPartsOn(size_t(large.parts), 0);
    for (int cellPart = 0; cellPart < cellParts; ++cellPart) {
        int best = -1;
        for (int part = 0; part < large.parts; ++part) {
            const int count = votes[size_t(cellPart) * size_t(large.parts) + size_t(part)];
            if (count > 0 &&
                (best < 0 || count > votes[size_t(cellPart) * size_t(large.parts) + size_t(best)]))
                best = part;
        }
        if (best < 0) return 0; // a part of the cell far from the glyph
        ++cellPartsOn[size_t(best)];
    }
    int matched = 0;
    for (int count : cellPartsOn)
        if (count == 1) ++matched;
    return matched == cellParts ? matched : 0;
}

// Which canvas rows the strip inks, so that no cell drawn anew reaches beyond them or leaves
// the highest or lowest of them empty: the strip keeps its height and its baseline.
struct StripRows {
    int cellsInking[canvasRows];
    int top, bottom;
};

StripRows stripRows;

bool inksRow(const MadeCell& cell, int row) {
    for (int column = 0; column < cellSize; ++column)
        if (cell.ink[row][column]) return true;
    return false;
}

void countStripRows() {
    std::memset(&stripRows, 0, sizeof stripRows);
    stripRows.top = canvasRows;
    stripRows.bottom = -1;
    for (const MadeCell& cell : madeStrip.cell)
        for (int row = 0; row < canvasRows; ++row)
            if (inksRow(cell, row)) {
                ++stripRows.cellsInking[row];
                if (row < stripRows.top) stripRows.top = row;
                if (row > stripRows.bottom) stripRows.bottom = row;
            }
}

bool keepsStripRows(const MadeCell& now, const MadeCell& drawn) {
    for (int row = 0; row < canvasRows; ++row)
        if (inksRow(drawn, row) && (row < stripRows.top || row > stripRows.bottom)) return false;
    for (int edge : {stripRows.top, stripRows.bottom})
        if (stripRows.cellsInking[edge] == 1 && inksRow(now, edge) && !inksRow(drawn, edge))
            return false;
    return true;
}

void replaceCell(MadeCell& now, const MadeCell& drawn) {
    for (int row = 0; row < canvasRows; ++row)
        stripRows.cellsInking[row] += int(inksRow(drawn, row)) - int(inksRow(now, row));
    now = drawn;
}

// A way of drawing the cell: the rendering, the moves of its parts, and what it gave.
struct Drawing {
    Rendering rendering;
    std::vector<Move> moves;
    int parts;   // -1 when it does not fit the strip
    int matched; // partsMatched
    int cut;
};

MadeCell drawnCell; // the last drawing's pixels

Drawing drawCell(const MadeCell& now, FT_UInt glyph, const Rendering& rendering,
                 const LargeGlyph& large, const std::vector<Move>& moves) {
    Drawing drawing{rendering, moves, -1, 0, 0};
    std::memset(drawnCell.ink, 0, sizeof drawnCell.ink);
    drawnCell.width = now.width;
    drawnCell.character = now.character;
    if (drawGlyph(glyph, rendering, &large.partOfContour, moves) != 0) return drawing;
    const CopiedInk copied = copyInk(drawnCell);
    if (copied.outside != 0 || !keepsStripRows(now, drawnCell)) return drawing;
    drawing.cut = copied.cut;
    drawing.parts = partsOfCell(drawnCell);
    drawing.matched = partsMatched(drawnCell, large);
    return drawing;
}

// Moves parts of the drawing a pixel at a time, each part once, while that gives the cell
// more parts: the smaller parts first, each first away from the rest of the glyph along the
// axis they lie apart on. Returns the best drawing found.
Drawing moveMarksApart(const MadeCell& now, FT_UInt glyph, const LargeGlyph& large,
                       Drawing drawing) {
    std::vector<int> order;
    for (int part = 0; part < large.parts; ++part)
        order.push_back(part);
    for (size_t i = 1; i < order.size(); ++i)
        for (size_t j = i; j > 0 && large.area[size_t(order[j])] < large.area[size_t(order[j - 1])];
             --j)
            std::swap(order[j], order[j - 1]);
    long long totalArea = 0, totalX = 0, totalY = 0;
    for (int part = 0; part < large.parts; ++part) {
        totalArea += large.area[size_t(part)];
        totalX += large.sumX[size_t(part)];
        totalY += large.sumY[size_t(part)];
    }
    std::vector<bool> moved(size_t(large.parts), false);
    bool better = true;
    while (better && drawing.matched < large.parts) {
        better = false;
        for (int part : order) {
            if (moved[size_t(part)]) continue;
            // Where the part's centre lies from the centre of the rest of the glyph, times
            // both areas.
            const long long area = large.area[size_t(part)], restArea = totalArea - area;
            if (restArea <= 0) continue;
            const long long dx =
                large.sumX[size_t(part)] * restArea - (totalX - large.sumX[size_t(part)]) * area;
            const long long dy =
                large.sumY[size_t(part)] * restArea - (totalY - large.sumY[size_t(part)]) * area;
            const FT_Pos awayX = dx < 0 ? -64 : 64, awayY = dy < 0 ? 64 : -64; // outline y up
            const FT_Vector vertical[] = {{0, awayY}, {awayX, 0}, {-awayX, 0}, {0, -awayY}};
            const FT_Vector horizontal[] = {{awayX, 0}, {0, awayY}, {0, -awayY}, {-awayX, 0}};
            for (const FT_Vector& step : std::llabs(dy) >= std::llabs(dx) ? vertical : horizontal) {
                std::vector<Move> moves = drawing.moves;
                moves.push_back({part, step.x, step.y});
                const Drawing tried = drawCell(now, glyph, drawing.rendering, large, moves);
                if (tried.matched > drawing.matched && tried.cut <= drawing.cut) {
                    drawing = tried;
                    moved[size_t(part)] = true;
                    better = true;
                    break;
                }
            }
            if (better) break;
        }
    }
    return drawing;
}

// Draws a letter whose marks run together anew, if some way keeps more of them apart.
// Returns true when the cell changed.
bool keepMarksApart(MadeCell& now, FT_UInt glyph, const LargeGlyph& large) {
    // The chosen rendering, then the others; the first that keeps every part apart wins.
    std::vector<Drawing> drawings;
    drawings.push_back(drawCell(now, glyph, renderer.chosen, large, {}));
    for (const Rendering& other : otherRenderings) {
        if (drawings.back().matched == large.parts) break;
        if (other == renderer.chosen) continue;
        drawings.push_back(drawCell(now, glyph, other, large, {}));
        // A drawing that loses more ink past the cell's edges than the chosen one is no
        // better: it cuts off a serif or a stem.
        if (drawings.back().cut > drawings.front().cut) {
            drawings.back().parts = -1;
            drawings.back().matched = 0;
        }
    }
    const Drawing* chosen = &drawings.back();
    // Else the drawings that keep the most parts apart first, each with its parts moved
    // apart; the first that keeps them all, or the one that keeps the most.
    std::vector<Drawing> moved;
    if (chosen->matched < large.parts) {
        std::vector<const Drawing*> order;
        for (const Drawing& drawing : drawings)
            if (drawing.parts >= 0) order.push_back(&drawing);
        for (size_t i = 1; i < order.size(); ++i)
            for (size_t j = i; j > 0 && order[j]->matched > order[j - 1]->matched; --j)
                std::swap(order[j], order[j - 1]);
        moved.reserve(order.size());
        chosen = &drawings.front();
        for (const Drawing* drawing : order) {
            moved.push_back(moveMarksApart(now, glyph, large, *drawing));
            if (moved.back().matched > chosen->matched) chosen = &moved.back();
            if (chosen->matched == large.parts) break;
        }
    }
    if (chosen->matched <= drawings.front().matched) return false;
    drawCell(now, glyph, chosen->rendering, large, chosen->moves);
    replaceCell(now, drawnCell);
    return true;
}

// The ways to draw a letter whose ink is far from its true area, in the order they are
// preferred: hinted first, for their even stems.
constexpr Rendering weightRenderings[] = {monoHinted, monoAutohinted, lightAutohinted,
                                          grayHinted, monoUnhinted,   grayUnhinted};

// The ink a glyph covers at the requested size, in 255ths of a pixel: FreeType's antialiased
// coverage of its outline without hinting. 0 when it cannot be drawn so.
long long trueArea(FT_UInt glyph) {
    if (FT_Load_Glyph(renderer.face, glyph, outlineAsDrawn.loadFlags) != 0 ||
        FT_Render_Glyph(renderer.face->glyph, outlineAsDrawn.renderMode) != 0)
        return 0;
    const FT_Bitmap& bitmap = renderer.face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return 0;
    long long area = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmapRow(bitmap, y);
        for (unsigned x = 0; x < bitmap.width; ++x)
            area += row[x];
    }
    return area;
}

// The cell's ink, in 255ths of a pixel like trueArea.
long long inkOf(const MadeCell& cell) {
    long long pixels = 0;
    for (int row = 0; row < canvasRows; ++row)
        for (int column = 0; column < cellSize; ++column)
            pixels += cell.ink[row][column];
    return 255 * pixels;
}

// Whether ink is within a fifth of the true area either way: from 5/6 to 6/5 of it.
bool evenInk(long long ink, long long area) {
    return 6 * ink >= 5 * area && 5 * ink <= 6 * area;
}

// Whether ink a is nearer its area than ink b, as a ratio either way.
bool nearerInk(long long a, long long b, long long area) {
    const long long aHigh = a > area ? a : area, aLow = a > area ? area : a;
    const long long bHigh = b > area ? b : area, bLow = b > area ? area : b;
    return aHigh * bLow < bHigh * aLow;
}

// Draws a letter whose ink is far from its true area (a stem doubled by hinting, a hairline
// lost) anew, the first preferred way within it, else the way nearest to it; a way counts only
// when it keeps apart the marks the cell keeps apart, has no fewer of the parts the glyph drawn
// large has, and cuts off no more ink. Returns true when the cell changed.
bool evenTheWeight(MadeCell& now, FT_UInt glyph, const LargeGlyph& large) {
    const long long area = trueArea(glyph);
    const long long ink = inkOf(now);
    if (area <= 0 || evenInk(ink, area)) return false;
    const int parts = partsOfCell(now);
    const int matched = partsMatched(now, large);
    const int leastParts = parts < large.parts ? parts : large.parts;
    const int cut = drawCell(now, glyph, renderer.chosen, large, {}).cut;
    MadeCell best = now;
    long long bestInk = ink;
    for (const Rendering& rendering : weightRenderings) {
        const Drawing drawing = drawCell(now, glyph, rendering, large, {});
        const long long drawnInk = inkOf(drawnCell);
        if (drawing.parts < leastParts || drawing.matched < matched || drawing.cut > cut) continue;
        if (!nearerInk(drawnInk, bestInk, area)) continue;
        best = drawnCell;
        bestInk = drawnInk;
        if (evenInk(drawnInk, area)) break;
    }
    if (bestInk == ink) return false;
    replaceCell(now, best);
    return true;
}

// Looks at every letter drawn large, and draws anew those whose marks run together, then
// those whose ink is far from their true area. A glyph that cannot be drawn large is left as
// it is.
void keepLettersLegible(bool evenWeight, std::vector<int>& keptApart, std::vector<int>& evened) {
    countStripRows();
    LargeGlyph large;
    for (int byte = firstCellCode; byte <= 255; ++byte) {
        MadeCell& cell = madeStrip.cell[byte - firstCellCode];
        if (cell.character == 0 || !isLetter(cell.character)) continue;
        const FT_UInt glyph = FT_Get_Char_Index(renderer.face, FT_ULong(cell.character));
        if (drawLarge(glyph, large) != 0) continue;
        if (partsOfCell(cell) < large.parts && keepMarksApart(cell, glyph, large))
            keptApart.push_back(byte);
        if (evenWeight && evenTheWeight(cell, glyph, large)) evened.push_back(byte);
    }
}

// Empty, or why the font is no use for the code page: most of its letters give no ink (a font
// file cut short keeps its tables of names and widths and loses the outlines).
std::string inkProblem(const char* fontPath) {
    int letters = 0, blank = 0;
    for (const MadeCell& cell : madeStrip.cell) {
        if (cell.character == 0 || !isLetter(cell.character)) continue;
        ++letters;
        blank += std::memchr(cell.ink, 1, sizeof cell.ink) == nullptr;
    }
    if (2 * blank <= letters) return "";
    return std::string("font file \"") + fontPath + "\" gives no ink for " + std::to_string(blank) +
           " of the " + std::to_string(letters) +
           " letters of the code page: it is damaged or cut short, or has no outlines";
}

} // namespace

std::string renderStrip(const RenderRequest& request, std::vector<int>& keptApart,
                        std::vector<int>* evened) {
    keptApart.clear();
    std::vector<int> evenedHere;
    std::vector<int>& evenedCells = evened != nullptr ? *evened : evenedHere;
    evenedCells.clear();
    renderer = Renderer{};
    renderer.pixelSize = request.pixelSize;
    renderer.threshold = request.threshold;
    renderer.chosen = renderingOf(request.mode);
    FT_Error error = FT_Init_FreeType(&renderer.library);
    if (error != 0) return freeTypeProblem("cannot start FreeType", error);
    std::string problem = openFace(request);
    for (int byte = firstCellCode; byte <= 255 && problem.empty(); ++byte)
        problem = renderCell(byte, request.characters.characterOf[byte - firstCellCode]);
    if (problem.empty()) problem = inkProblem(request.fontPath);
    // A strip that cannot be a strip font is reported as it is.
    if (problem.empty() && checkStripLimits().empty() && addLargeSize())
        keepLettersLegible(request.evenWeight, keptApart, evenedCells);
    if (renderer.face != nullptr) FT_Done_Face(renderer.face);
    FT_Done_FreeType(renderer.library);
    renderer.fontFile = {};
    return problem;
}

std::string makeStrip(const RenderRequest& request, std::vector<int>& keptApart,
                      std::vector<int>* evened) {
    std::string problem = renderStrip(request, keptApart, evened);
    if (problem.empty()) {
        problem = checkStripLimits();
        if (!problem.empty())
            problem = "at size " + std::to_string(request.pixelSize) + ": " + problem;
    }
    return problem;
}

int fittingLineSpacing() {
    // The strip's height less its marker row.
    return stripHeight(inkExtent()) - 1;
}
