#include "layout/paragraph_breaking.h"

#include "fileio/short_string.h"
#include "font/strip_font.h"
#include "settings/settings_file.h"

namespace {

constexpr int64_t infinite = INT64_MAX;

constexpr int64_t worstBadness = 1000000; // a stretch of about 21.5 blanks a gap
constexpr int64_t linePenalty = 10;
constexpr int64_t hyphenDemerits = 50 * 50;
constexpr int64_t doubleHyphenDemerits = 10000;

// A place where a line may end; `end` and `next` as in SetLine.
struct Candidate {
    int32_t end;
    int32_t next;
    LineEnd kind;
};

// The working tables of one setting, for a whole held paragraph.
Candidate candidates[heldParagraphBytes + 2];
int32_t prefixWidth[heldParagraphBytes + 1];  // advance widths of the bytes before each position
int32_t prefixSpaces[heldParagraphBytes + 1]; // blanks and no-break spaces before each position
int32_t startWidth[heldParagraphBytes + 2];   // prefixWidth where each candidate's next line begins
int32_t startSpaces[heldParagraphBytes + 2];  // prefixSpaces there, the opening blanks left out
int64_t bestDemerits[heldParagraphBytes + 2];
int32_t bestPrevious[heldParagraphBytes + 2];

// Latin letters, the letters of Windows-1251 (its Cyrillic block and those of 0x80 to 0xBF) and
// of the Latin-1 range (0xC0 to 0xFF but the signs for times and division).
bool isLetter(uint8_t c) {
    static const uint8_t upperHalfLetters[] = {
        0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA1,
        0xA2, 0xA3, 0xA5, 0xA8, 0xAA, 0xAF, 0xB2, 0xB3, 0xB4, 0xB8, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    for (uint8_t letter : upperHalfLetters)
        if (c == letter) return true;
    return false;
}

bool endsHyphenated(LineEnd kind) {
    return kind == LineEnd::softHyphen || kind == LineEnd::hyphen;
}

int32_t hyphenBytes(LineEnd kind) {
    return kind == LineEnd::softHyphen ? 1 : 0;
}

int32_t hyphenWidth(LineEnd kind) {
    return kind == LineEnd::softHyphen ? stripFont.advanceWidth[typesetHyphen] : 0;
}

// Lists the places where a line of the held bytes from `from` on may end; gives their count,
// the virtual start at index 0 included.
int32_t findCandidates(const HeldParagraph& paragraph, int32_t from, bool opening,
                       const LineMeasure& measure) {
    const uint8_t* bytes = paragraph.bytes;
    const int32_t length = paragraph.length;
    const bool hyphens = (measure.typesetting & typesetHyphens) != 0;
    int32_t count = 0;
    int32_t at = from;
    if (!opening) // blanks that begin a later line belong to the break before it
        while (at < length && bytes[at] == typesetBlank)
            ++at;
    candidates[count++] = {from, at, LineEnd::start};
    int32_t pieceStart = at; // where the bytes since the last candidate begin
    auto add = [&](int32_t end, int32_t next, LineEnd kind) {
        candidates[count++] = {end, next, kind};
        pieceStart = next;
    };
    if (opening) { // the indent and any blanks after it: a line may end after them
        while (at < length && bytes[at] == typesetBlank) {
            if (at - pieceStart >= ShortString::capacity) add(at, at, LineEnd::cut);
            ++at;
        }
        if (at < length && at > from) add(at, at, LineEnd::indent);
    }
    while (at < length) {
        const uint8_t c = bytes[at];
        if (c == typesetBlank) {
            int32_t runEnd = at;
            while (runEnd < length && bytes[runEnd] == typesetBlank)
                ++runEnd;
            if (runEnd == length) { // blanks at the end belong to no line
                if (!paragraph.complete) add(at, runEnd, LineEnd::blank); // a break, if more come
                break;
            }
            add(at, runEnd, LineEnd::blank);
            at = runEnd;
            continue;
        }
        if (at > pieceStart && (prefixWidth[at + 1] - prefixWidth[pieceStart] > measure.width ||
                                at - pieceStart >= ShortString::capacity))
            add(at, at, LineEnd::cut);
        if (hyphens && at + 1 < length) {
            const uint8_t after = bytes[at + 1];
            if (paragraph.softHyphenAfter[at] != 0 && !isTypesetSpace(c) &&
                !isTypesetSpace(after) && at + 1 - pieceStart < ShortString::capacity) {
                add(at + 1, at + 1, LineEnd::softHyphen);
            } else if (c == typesetHyphen && at > from && isLetter(bytes[at - 1]) &&
                       isLetter(after)) {
                add(at + 1, at + 1, LineEnd::hyphen);
            }
        }
        ++at;
    }
    if (paragraph.complete) {
        int32_t end = length;
        while (end > from && bytes[end - 1] == typesetBlank)
            --end;
        if (end == from) end = length; // a paragraph of blanks (an empty line) keeps them
        candidates[count++] = {end, length, LineEnd::paragraphEnd};
    }
    return count;
}

// Badness in integers, the same on every build and with no division per line: the ratio of
// shortfall to stretch in 1024ths, from a reciprocal of each stretch made once for the font's
// blank, then 100 x its cube.
uint64_t stretchReciprocal[ShortString::capacity + 1]; // 2^32 / (gaps x blank width)
uint8_t reciprocalBlank = 0;                           // the blank width the table is for

void readyReciprocals() {
    const uint8_t blankWidth =
        stripFont.advanceWidth[typesetBlank] > 0 ? stripFont.advanceWidth[typesetBlank] : 1;
    if (blankWidth == reciprocalBlank) return;
    reciprocalBlank = blankWidth;
    stretchReciprocal[0] = 0;
    for (int gaps = 1; gaps <= ShortString::capacity; ++gaps)
        stretchReciprocal[gaps] = (uint64_t(1) << 32) / uint64_t(gaps * blankWidth);
}

int64_t badness(int32_t shortfall, int32_t gaps) {
    if (shortfall <= 0) return 0;
    if (gaps <= 0) return worstBadness;
    const uint64_t ratio = (uint64_t(shortfall) * stretchReciprocal[gaps]) >> 22; // in 1024ths
    if (ratio >= 22 * 1024) return worstBadness; // beyond 100 x 21.5^3
    const auto value = int64_t((100 * ratio * ratio * ratio) >> 30);
    return value < worstBadness ? value : worstBadness;
}

} // namespace

int32_t setLineWidth(const HeldParagraph& paragraph, const SetLine& line) {
    int32_t width = hyphenWidth(line.kind);
    for (int32_t k = line.start; k < line.end; ++k)
        width += stripFont.advanceWidth[paragraph.bytes[k]];
    return width;
}

int32_t breakParagraph(const HeldParagraph& paragraph, int32_t from, bool opening,
                       const LineMeasure& measure, SetLine* lines) {
    const uint8_t* bytes = paragraph.bytes;
    const uint8_t* advanceWidth = stripFont.advanceWidth;
    prefixWidth[from] = 0;
    prefixSpaces[from] = 0;
    for (int32_t k = from; k < paragraph.length; ++k) {
        prefixWidth[k + 1] = prefixWidth[k] + advanceWidth[bytes[k]];
        prefixSpaces[k + 1] = prefixSpaces[k] + (isTypesetSpace(bytes[k]) ? 1 : 0);
    }
    int32_t content = from; // the opening line's blanks before its first word do not stretch
    if (opening)
        while (content < paragraph.length && isTypesetSpace(bytes[content]))
            ++content;
    const int32_t count = findCandidates(paragraph, from, opening, measure);
    if (count == 1) return 0;

    // Where each candidate's next line begins, as prefix sums: its width and its blanks that
    // may stretch.
    for (int32_t a = 0; a < count; ++a) {
        const int32_t start = candidates[a].next;
        startWidth[a] = prefixWidth[start];
        startSpaces[a] = prefixSpaces[start > content ? start : content];
    }
    readyReciprocals();
    const int32_t measureWidth = measure.width;
    bestDemerits[0] = 0;
    int32_t longest = 0; // the first candidate from which a line to b fits
    for (int32_t b = 1; b < count; ++b) {
        const Candidate& last = candidates[b];
        const bool finalLine = last.kind == LineEnd::paragraphEnd;
        const bool hyphenated = endsHyphenated(last.kind);
        const int32_t endWidth = prefixWidth[last.end] + hyphenWidth(last.kind);
        const int32_t endBytes = last.end + hyphenBytes(last.kind);
        const int32_t endSpaces = prefixSpaces[last.end];
        // Lines get narrower as they start later; the hyphen's width moves the first that
        // fits back and forth a little.
        auto fits = [&](int32_t a) {
            return endWidth - startWidth[a] <= measureWidth &&
                   endBytes - candidates[a].next <= ShortString::capacity;
        };
        while (longest < b && !fits(longest))
            ++longest;
        while (longest > 0 && fits(longest - 1))
            --longest;
        if (longest == b) { // nothing fits: the last piece alone, however wide
            const int32_t a = b - 1;
            int64_t demerits = (linePenalty + worstBadness) * (linePenalty + worstBadness) +
                               worstBadness * worstBadness;
            if (hyphenated) demerits += hyphenDemerits;
            bestDemerits[b] = bestDemerits[a] + demerits;
            bestPrevious[b] = a;
            continue;
        }
        int64_t best = infinite;
        int32_t previous = b - 1;
        // From the longest line to shorter ones, which only stretch more: once a line's own
        // demerits reach the best total found, no shorter line can do better.
        for (int32_t a = longest; a < b; ++a) {
            const int64_t lineBadness = finalLine
                                            ? 0
                                            : badness(measureWidth - (endWidth - startWidth[a]),
                                                      endSpaces - startSpaces[a]);
            const int64_t lineDemerits = (linePenalty + lineBadness) * (linePenalty + lineBadness);
            if (lineDemerits >= best) break;
            if (bestDemerits[a] >= best) continue; // no line from there can do better
            int64_t demerits = lineDemerits;
            if (last.kind == LineEnd::indent) demerits += worstBadness * worstBadness;
            if (hyphenated) {
                demerits += hyphenDemerits;
                if (endsHyphenated(candidates[a].kind)) demerits += doubleHyphenDemerits;
            }
            const int64_t total = bestDemerits[a] + demerits;
            if (total < best) {
                best = total;
                previous = a;
            }
        }
        bestDemerits[b] = best;
        bestPrevious[b] = previous;
    }

    int32_t lineCount = 0;
    for (int32_t b = count - 1; b > 0; b = bestPrevious[b])
        ++lineCount;
    int32_t index = lineCount;
    for (int32_t b = count - 1; b > 0; b = bestPrevious[b]) {
        const Candidate& first = candidates[bestPrevious[b]];
        lines[--index] = {first.next, candidates[b].end, candidates[b].next, candidates[b].kind};
    }
    return lineCount;
}
