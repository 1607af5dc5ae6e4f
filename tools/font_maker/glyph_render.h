// Renders the characters of a code page with FreeType into the cells of madeStrip.
#pragma once

#include "common/code_page.h"

#include <string>

enum class RenderMode {
    mono,         // the font's own hinting for 1-bit output, rendered 1-bit
    monoAutohint, // FreeType's autohinter for 1-bit output, rendered 1-bit
    light,        // the light autohinter, antialiased and then thresholded
    gray,         // the font's own hinting for gray output, antialiased and then thresholded
};

struct RenderRequest {
    const char* fontPath;
    int pixelSize;
    RenderMode mode;
    int threshold; // the least gray level (1 to 255) that counts as ink, for antialiased modes
    const CodePageMap& characters; // what each cell shows
};

// Fills every cell of madeStrip from request.characters: the glyph of the byte's character, the
// font's replacement glyph for a character it lacks, a narrow empty cell for a byte without a
// character. Returns an empty string, or the reason the font cannot be rendered.
std::string renderStrip(const RenderRequest& request);
