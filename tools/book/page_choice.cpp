/*
 * Settles the font and the page for a book before its settings are written. The strip font is made
 * first, a pixel smaller each time it proves too large, and the cell widths left in madeStrip then
 * serve as the ruler for the text. Words are laid into lines by those widths, without drawing, to
 * learn how many characters a column holds, and that number guides the choice of columns.
 * Measuring therefore has to follow the making of the font, and making another font in between
 * would change the results.
 */
#include "book/page_choice.h"

#include "book/device_presets.h"
#include "font_maker/glyph_render.h"
#include "font_maker/strip_image.h"

#include <utility>
#include <vector>

namespace {

constexpr int leastDerivedSize = 13;
constexpr unsigned char noBreakSpace = 0xA0;
constexpr unsigned char softHyphen = 0xAD;

// Searching backwards from position 0 makes this a prefix test. Lowering the size depends on this
// wording of makeStrip's message; a problem worded otherwise ends the attempts at once.
bool tooLargeForStrip(const std::string& problem) {
    return problem.rfind("at size ", 0) == 0;
}

} // namespace

std::string makeBookFont(BookOptions& options, const CodePageMap& characters, std::string& image) {
    std::vector<int> keptApart; // cells drawn otherwise to keep their marks apart
    std::string problem;
    // A derived size of 16 is tried as 16, 15, 14 and 13, and the first success stays in
    // options.pixelSize. A size given on the command line gets one attempt, so the user hears of
    // the problem instead of getting another size.
    for (;; --options.pixelSize) {
        problem = makeStrip(
            {options.fontPath.c_str(), options.pixelSize, RenderMode::mono, 128, characters},
            keptApart);
        if (problem.empty() || options.sizeGiven || !tooLargeForStrip(problem) ||
            options.pixelSize <= leastDerivedSize)
            break;
    }
    // On failure the image and the line spacing stay as they were, but options.pixelSize keeps the
    // last size tried.
    if (!problem.empty()) return problem;
    image = stripImage();
    options.page.lineSpacing = fittingLineSpacing();
    return {};
}

std::string fontLine(const BookOptions& options) {
    return "font: " + options.fontPath + ", " + std::to_string(options.pixelSize) + " px";
}

std::string checkTypesetting(BookOptions& options, const CodePageMap& characters) {
    // The table starts at character 32, so byte 0xA0 is looked up at 128 and 0xAD at 141.
    if (characters.characterOf[noBreakSpace - 32] == 0xA0 &&
        characters.characterOf[softHyphen - 32] == 0xAD)
        return {};
    // This must be read before the next line clears all three settings, or the notice would never
    // be given.
    const bool dropped = options.page.justify || options.page.hyphens || options.hyphenate;
    options.page.justify = options.page.hyphens = options.hyphenate = false;
    if (!dropped) return {};
    return "code page " + options.codePage +
           " has no no-break space at 0xA0 and soft hyphen at 0xAD: ragged lines, no hyphens";
}

double meanLineLength(const std::string& text, int columnWidth, bool hyphens) {
    constexpr size_t mostLines = 4000; // enough to judge a book by
    const auto widthOf = [&](unsigned char byte) {
        // Bytes below 32 have no cell, and their index would be negative. A soft hyphen inside a
        // line takes no room with hyphens on; with them off it counts as wide as its cell.
        if (byte < 32 || (hyphens && byte == softHyphen)) return 0;
        return int(madeStrip.cell[byte - 32].width);
    };
    const auto lengthOf = [&](const std::string& word) {
        int pixels = 0, characters = 0;
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            pixels += widthOf(byte);
            characters += byte >= 32 && !(hyphens && byte == softHyphen);
        }
        return std::pair<int, int>{pixels, characters};
    };
    const int blank = widthOf(' ');
    const int hyphen = widthOf('-');
    long long characters = 0;
    size_t lines = 0;
    int penX = 0, lineCharacters = 0;
    const auto endLine = [&](int extra) {
        characters += lineCharacters + extra;
        ++lines;
        penX = lineCharacters = 0;
    };
    size_t at = 0;
    // The limit is tested between paragraphs, so a long paragraph is still measured to its end.
    while (at < text.size() && lines < mostLines) {
        size_t paragraphEnd = text.find('\r', at);
        if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
        penX = 2 * blank; // the paragraph's indent
        lineCharacters = 2;
        for (size_t word = at; word < paragraphEnd;) {
            size_t wordEnd = text.find(' ', word);
            if (wordEnd == std::string::npos || wordEnd > paragraphEnd) wordEnd = paragraphEnd;
            std::string rest = text.substr(word, wordEnd - word);
            word = wordEnd + 1;
            while (!rest.empty()) {
                const int gap = lineCharacters > 0 && penX > 2 * blank ? blank : 0;
                const auto [pixels, count] = lengthOf(rest);
                // A word at the very start of a line is taken even if it is wider than the column.
                // Otherwise it would be moved to a new line again and again, and the loop would
                // not end.
                if (penX + gap + pixels <= columnWidth || penX == 0) {
                    penX += gap + pixels;
                    lineCharacters += (gap > 0) + count;
                    break;
                }
                // The longest head before a soft hyphen that fits with the hyphen.
                size_t cut = std::string::npos;
                // Going from the last soft hyphen backwards makes the first fit the longest one.
                // With the pen at 60, a gap of 5, a head of 30 and a hyphen of 4, the line ends at
                // 99 and fits a column of 100. A soft hyphen at index 0 is passed over, as its
                // head would be empty.
                for (size_t k = hyphens ? rest.rfind(char(softHyphen)) : std::string::npos;
                     k != std::string::npos && k > 0; k = rest.rfind(char(softHyphen), k - 1)) {
                    if (penX + gap + lengthOf(rest.substr(0, k)).first + hyphen <= columnWidth) {
                        cut = k;
                        break;
                    }
                }
                if (cut == std::string::npos) {
                    // The word stays in rest and is tried again with the pen at 0, where it is
                    // taken whole.
                    endLine(0);
                    continue;
                }
                lineCharacters += (gap > 0) + lengthOf(rest.substr(0, cut)).second;
                endLine(1);
                // The soft hyphen goes with the head, since endLine(1) has already counted the
                // visible hyphen in its place.
                rest.erase(0, cut + 1);
            }
        }
        lineCharacters = 0; // the paragraph's last line is not a full one
        at = paragraphEnd + 1;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines == 0 ? 0 : double(characters) / double(lines);
}

// The mean advance of the text's characters in the font made last (of the letters a to z for a
// text without any), in pixels.
double meanAdvance(const std::string& text, bool hyphens) {
    long long width = 0, characters = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || (hyphens && byte == softHyphen)) continue;
        width += madeStrip.cell[byte - 32].width;
        ++characters;
    }
    // Here width is still 0, because it grows only together with characters. The count stays 0
    // through the loop, so all 26 letters are added.
    for (char letter = 'a'; characters == 0 && letter <= 'z'; ++letter)
        width += madeStrip.cell[letter - 32].width;
    return characters == 0 ? double(width) / 26 : double(width) / double(characters);
}

PageSettings pageForText(const BookOptions& options, const std::string& text) {
    PageSettings page = options.page;
    page.leastGutter = 2 * options.pixelSize;
    const int least = leastLineSpacing(page.width, page.height, options.pixelSize);
    if (page.lineSpacing < least) page.lineSpacing = least;
    if (options.columnsFromText)
        fitColumnsToLines(page, [&](int columnWidth) {
            // A text of one-line paragraphs (verse) by the characters a line could hold.
            const double length = meanLineLength(text, columnWidth, page.hyphens);
            // A column of 480 pixels with a mean advance of 8 counts as 60 characters.
            return length > 0 ? length : columnWidth / meanAdvance(text, page.hyphens);
        });
    return page;
}
