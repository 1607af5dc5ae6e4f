// veltrana-font: makes a strip font for veltrana from a TrueType or OpenType font.
#include "common/atomic_write.h"
#include "common/code_page.h"
#include "common/console_program.h"
#include "common/same_file.h"
#include "font_maker/command_line.h"
#include "font_maker/glyph_render.h"
#include "font_maker/strip_image.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A problem ends the run with 2, against 0 for success, help and version; main passes the number
// on to program.finish.
int fail(const std::string& problem) {
    writeConsoleText(stderr, "veltrana-font: " + problem + "\n");
    return 2;
}

// Cells drawn otherwise, by byte and character after `what`: plain ASCII, which every
// terminal and console shows as it is, whatever its code page.
std::string redrawnText(const char* what, const std::vector<int>& bytes) {
    // An empty list adds nothing, so the report names only the kinds of redrawing that took place.
    if (bytes.empty()) return "";
    std::string text = std::string("; ") + what + " " + std::to_string(bytes.size()) +
                       (bytes.size() == 1 ? " cell:" : " cells:");
    for (int byte : bytes) {
        char name[32];
        // The lists hold byte codes, not cell indexes: byte 0xE9 is 233, and its character is in
        // cell 233 - 32 = 201.
        std::snprintf(name, sizeof name, " 0x%02X (U+%04X)", byte,
                      unsigned(madeStrip.cell[byte - firstCellCode].character));
        text += name;
    }
    return text;
}

// Takes its figures from madeStrip, so it has to run after makeStrip has filled the cells.
void reportMade(const MakerOptions& options, const std::vector<int>& keptApart,
                const std::vector<int>& evened) {
    int widest = 0, total = 0;
    for (const MadeCell& cell : madeStrip.cell) {
        total += cell.width;
        if (cell.width > widest) widest = cell.width;
    }
    const int height = stripHeight(inkExtent());
    char sizes[160];
    std::snprintf(sizes, sizeof sizes,
                  ": %d cells, %d pixels high with the marker row, %d pixels wide (widest %d)",
                  cellCount, height, total, widest);
    // The path is joined as a string, outside the 160-byte buffer, so that a long one cannot cut
    // the counts short.
    writeConsoleText(stdout, options.outputPath + sizes +
                                 redrawnText("kept marks apart in", keptApart) +
                                 redrawnText("evened the weight of", evened) + "\n");
    std::printf("line spacing for this font: %d (line 4 of veltrana.ini)\n", fittingLineSpacing());
}

// Runs the steps in order with problem as the thread between them: once the code page is looked
// up, each later step starts only while problem is empty, so the first failure is the one
// reported.
int makeFont(int argc, char** argv) {
    MakerOptions options;
    std::string problem;
    switch (readCommandLine(argc, argv, options, problem)) {
    case CommandAction::showHelp:
        std::fputs(usageText, stdout);
        return 0;
    case CommandAction::showVersion:
        std::printf("veltrana-font %s\n", VELTRANA_VERSION);
        return 0;
    case CommandAction::fail:
        return fail(problem);
    case CommandAction::make:
        break;
    }
    // Writing the strip font would replace the font it is made from.
    if (isSameFile(options.fontPath, options.outputPath))
        return fail(options.fontPath + ": it is the output file too; name another with --output");
    // The request given to makeStrip only refers to this map and to the text of options.fontPath,
    // so both have to outlive that call.
    CodePageMap characters;
    problem = mapCodePage(options.codePage.c_str(), characters);
    std::vector<int> keptApart, evened;
    if (problem.empty())
        problem = makeStrip({options.fontPath.c_str(), options.pixelSize, options.mode,
                             options.threshold, characters, options.evenWeight},
                            keptApart, &evened);
    // stripImage reads the cells that makeStrip left in madeStrip; after a failure there, nothing
    // is written to the output path.
    if (problem.empty()) problem = writeFileAtomically(options.outputPath, stripImage());
    if (!problem.empty()) return fail(problem);
    reportMade(options, keptApart, evened);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ConsoleProgram program(argc, argv);
    return program.finish(makeFont(program.argc(), program.argv()));
}
