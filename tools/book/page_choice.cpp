#include "book/page_choice.h"

#include "book/device_presets.h"
#include "font_maker/glyph_render.h"
#include "font_maker/strip_image.h"

#include <vector>

namespace {

constexpr int leastDerivedSize = 13;
constexpr unsigned char noBreakSpace = 0xA0;
constexpr unsigned char softHyphen = 0xAD;

bool tooLargeForStrip(const std::string& problem) {
    return problem.rfind("at size ", 0) == 0;
}

} // namespace

std::string makeBookFont(BookOptions& options, const CodePageMap& characters, std::string& image) {
    std::vector<int> keptApart; // cells drawn otherwise to keep their marks apart
    std::string problem;
    for (;; --options.pixelSize) {
        problem = makeStrip(
            {options.fontPath.c_str(), options.pixelSize, RenderMode::mono, 128, characters},
            keptApart);
        if (problem.empty() || options.sizeGiven || !tooLargeForStrip(problem) ||
            options.pixelSize <= leastDerivedSize)
            break;
    }
    if (!problem.empty()) return problem;
    image = stripImage();
    options.page.lineSpacing = fittingLineSpacing();
    return {};
}

std::string fontLine(const BookOptions& options) {
    return "font: " + options.fontPath + ", " + std::to_string(options.pixelSize) + " px";
}

std::string checkTypesetting(BookOptions& options, const CodePageMap& characters) {
    if (characters.characterOf[noBreakSpace - 32] == 0xA0 &&
        characters.characterOf[softHyphen - 32] == 0xAD)
        return {};
    const bool dropped = options.page.justify || options.page.hyphens || options.hyphenate;
    options.page.justify = options.page.hyphens = options.hyphenate = false;
    if (!dropped) return {};
    return "code page " + options.codePage +
           " has no no-break space at 0xA0 and soft hyphen at 0xAD: ragged lines, no hyphens";
}

double meanAdvance(const std::string& text, bool softHyphensHidden) {
    long long width = 0, characters = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || (softHyphensHidden && byte == softHyphen)) continue;
        width += madeStrip.cell[byte - 32].width;
        ++characters;
    }
    if (characters == 0) { // no text to judge by: the lower-case Latin letters
        for (char letter = 'a'; letter <= 'z'; ++letter, ++characters)
            width += madeStrip.cell[letter - 32].width;
    }
    return double(width) / double(characters);
}

void finishPageSettings(BookOptions& options, const std::string& text) {
    PageSettings& page = options.page;
    page.leastGutter = 2 * options.pixelSize;
    const int least = leastLineSpacing(page.width, page.height, options.pixelSize);
    if (page.lineSpacing < least) page.lineSpacing = least;
    if (options.columnsFromText)
        page.columns = columnsForLineLength(page, meanAdvance(text, page.hyphens));
}
