#include "font_maker/glyph_render.h"

#include "common/file_names.h"
#include "font_maker/strip_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Renderer {
    FT_Library library;
    FT_Face face;
    FT_Int32 loadFlags;
    FT_Render_Mode renderMode;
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

void chooseMode(RenderMode mode) {
    switch (mode) {
    case RenderMode::mono:
        renderer.loadFlags = FT_LOAD_TARGET_MONO;
        renderer.renderMode = FT_RENDER_MODE_MONO;
        break;
    case RenderMode::monoAutohint:
        renderer.loadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT;
        renderer.renderMode = FT_RENDER_MODE_MONO;
        break;
    case RenderMode::light:
        renderer.loadFlags = FT_LOAD_TARGET_LIGHT;
        renderer.renderMode = FT_RENDER_MODE_LIGHT;
        break;
    case RenderMode::gray:
        renderer.loadFlags = FT_LOAD_TARGET_NORMAL;
        renderer.renderMode = FT_RENDER_MODE_NORMAL;
        break;
    }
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

bool isInk(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column) {
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[column / 8] >> (7 - column % 8)) & 1;
    return row[column] >= renderer.threshold;
}

// Copies the rendered glyph into the cell, its origin on the cell's left edge and on the
// baseline; ink left or right of the advance is cut off.
std::string copyInk(MadeCell& cell, int byte) {
    const FT_GlyphSlot slot = renderer.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int columns = cell.width < cellSize ? cell.width : cellSize;
    const unsigned stride = unsigned(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned stored = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
        const unsigned char* row = bitmap.buffer + stored * stride;
        const int canvasRow = canvasBaseline - slot->bitmap_top + int(y);
        for (unsigned x = 0; x < bitmap.width; ++x) {
            const int column = slot->bitmap_left + int(x);
            if (column < 0 || column >= columns || !isInk(bitmap, row, x)) continue;
            if (canvasRow < 0 || canvasRow >= canvasRows) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "the glyph of byte 0x%02X lies more than %d pixels from the baseline",
                              byte, canvasRow < 0 ? canvasBaseline : canvasRows - canvasBaseline);
                return text;
            }
            cell.ink[canvasRow][column] = 1;
        }
    }
    return "";
}

std::string renderCell(int byte, char32_t character) {
    MadeCell& cell = madeStrip.cell[byte - firstCellCode];
    std::memset(&cell, 0, sizeof cell);
    cell.character = character;
    cell.width = narrowCellWidth;
    if (cell.character == 0) return "";
    // Glyph index 0 is the font's replacement glyph, for characters the font lacks.
    const FT_UInt glyph = FT_Get_Char_Index(renderer.face, FT_ULong(cell.character));
    FT_Error error = FT_Load_Glyph(renderer.face, glyph, renderer.loadFlags);
    if (error == 0) error = FT_Render_Glyph(renderer.face->glyph, renderer.renderMode);
    if (error != 0) {
        char what[64];
        std::snprintf(what, sizeof what, "cannot render the glyph of byte 0x%02X", byte);
        return freeTypeProblem(what, error);
    }
    const long advance = (renderer.face->glyph->advance.x + 32) >> 6;
    cell.width = advance < narrowCellWidth ? narrowCellWidth : advance > 9999 ? 9999 : int(advance);
    return copyInk(cell, byte);
}

} // namespace

std::string renderStrip(const RenderRequest& request) {
    renderer = Renderer{};
    renderer.threshold = request.threshold;
    chooseMode(request.mode);
    FT_Error error = FT_Init_FreeType(&renderer.library);
    if (error != 0) return freeTypeProblem("cannot start FreeType", error);
    std::string problem = openFace(request);
    for (int byte = firstCellCode; byte <= 255 && problem.empty(); ++byte)
        problem = renderCell(byte, request.characters.characterOf[byte - firstCellCode]);
    if (renderer.face != nullptr) FT_Done_Face(renderer.face);
    FT_Done_FreeType(renderer.library);
    renderer.fontFile = {};
    return problem;
}
