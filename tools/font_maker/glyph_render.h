// Renders the characters of a code page with FreeType into the cells of madeStrip.
#pragma once

#include "common/code_page.h"

#include <string>
#include <vector>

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
//
// A letter whose marks run together in the requested mode (the dots of "ï" into one, or into
// the stem) while the glyph drawn large keeps them apart is drawn the first other way that
// keeps them apart: the autohinter, no hinting, thresholded gray. When none does, its marks
// are moved a pixel apart. Such a cell keeps its width, and no glyph reaches rows beyond the
// ones the requested mode inks. The bytes of the cells drawn so go to keptApart, in order.
std::string renderStrip(const RenderRequest& request, std::vector<int>& keptApart);

// renderStrip, then the strip font's limits: an empty string, or the reason there is no strip
// font ("at size 60: ..." when the glyphs are too large for its cells).
std::string makeStrip(const RenderRequest& request, std::vector<int>& keptApart);

// The line spacing that fits the strip made: its glyph rows, from the highest ink to the
// lowest, so that no line erases the descenders of the line above.
int fittingLineSpacing();
