// The font maker's command line: a font file and options, in the usual form.
#pragma once

#include "font_maker/glyph_render.h"

#include <string>

struct MakerOptions {
    std::string fontPath;
    int pixelSize = 13;
    std::string codePage = "WINDOWS-1251";
    std::string outputPath = "TimesNewRoman13.mzf";
    RenderMode mode = RenderMode::mono;
    int threshold = 128;
    bool evenWeight = true;
};

enum class CommandAction { make, showHelp, showVersion, fail };

// Reads the arguments into options; on fail, problem says what is wrong with them.
CommandAction readCommandLine(int argc, char** argv, MakerOptions& options, std::string& problem);

extern const char* const usageText;
