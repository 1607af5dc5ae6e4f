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
    bool evenWeight = true;        // whether letters far from their true area are drawn anew
};

// Fills every cell of madeStrip from request.characters: the glyph of the byte's character, the
// font's replacement glyph for a character it lacks, a narrow empty cell for a byte without a
// character. Returns an empty string, or the reason the font cannot be rendered: among them,
// a font that gives no ink for more than half of the code page's letters.
//
// A letter whose marks run together in the requested mode (the dots of "ï" into one, or into
// the stem) while the glyph drawn large keeps them apart is drawn the first other way that
// keeps them apart: the autohinter, no hinting, thresholded gray. When none does, its marks
// are moved a pixel apart. Such a cell keeps its width, and no glyph reaches rows beyond the
// ones the requested mode inks. The bytes of the cells drawn so go to keptApart, in order.
//
// With request.evenWeight, a letter whose ink is off the glyph's true area (FreeType's antialiased
// coverage of the outline without hinting, at the same size) by more than a fifth either way
// is then drawn the first way within it, else the way nearest to it, of: the font's hinting
// for 1-bit output, the autohinter for 1-bit output, the light autohinter thresholded, the
// font's hinting thresholded, 1-bit without hinting, no hinting thresholded; never one that
// runs more of its marks together or cuts off more ink. The bytes of the cells drawn so go to
// *evened, in order, when given. Without evenWeight, every letter keeps the weight the
// requested mode gives it.
std::string renderStrip(const RenderRequest& request, std::vector<int>& keptApart,
                        std::vector<int>* evened = nullptr);

// renderStrip, then the strip font's limits: an empty string, or the reason there is no strip
// font ("at size 60: ..." when the glyphs are too large for its cells).
std::string makeStrip(const RenderRequest& request, std::vector<int>& keptApart,
                      std::vector<int>* evened = nullptr);

// The line spacing that fits the strip made: its glyph rows, from the highest ink to the
// lowest, so that no line erases the descenders of the line above.
int fittingLineSpacing();
