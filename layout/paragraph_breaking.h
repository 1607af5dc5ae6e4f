// Paragraph breaking for the typeset flow (layout/typeset_flow.h): the lines of a paragraph are
// chosen over the whole of it, so that its blanks stay as even as the column allows.
//
// A paragraph is held in a fixed buffer, its two-blank indent first, soft hyphens taken out of
// the bytes and kept as a mark on the byte before them. A line may end:
// - at a run of blanks (byte 32) between two words; the run belongs to the break and is drawn on
//   neither line, so a word that fits is never pushed down by the blank after it;
// - after the blanks that open the paragraph (the indent), when no word fits after them: a
//   line of nothing but the indent is a last resort, as is a line wider than the column;
// - with HYPHENS, at a soft hyphen between two bytes that are no blank or no-break space (the
//   line then ends with the font's hyphen, byte 45), or after a hyphen between two letters;
// - inside a word that alone is wider than the column or longer than 255 bytes (as the plain
//   flow cuts it): such a cut line is never widened;
// - where the paragraph ends.
// The no-break space (byte 160) never breaks.
//
// The choice is an optimal fit in the manner of Knuth and Plass: every possible line gets a
// badness of 100 x (shortfall / stretch)^3, at most 1,000,000, where the stretch is one blank's
// width for every blank and no-break space between its words (a line with none that falls short
// has the most badness, the paragraph's last line none); its demerits are (10 + badness)^2, 2500
// more when it ends hyphenated and 10000 more again when the line before it did too; the lines
// of least total demerits win. For each place a line may end, lines are tried from the longest
// that fits to shorter ones, which only stretch more, until a line's own demerits reach the best
// total found for that place. A line is never wider than the
// column unless it is a single piece that cannot be broken.
#pragma once

#include <cstdint>

// The bytes the typeset flow gives a meaning of their own.
constexpr uint8_t typesetBlank = 32;
constexpr uint8_t typesetHyphen = 45;
constexpr uint8_t typesetNoBreakSpace = 160;
constexpr uint8_t typesetSoftHyphen = 173;

// A blank or a no-break space: what a justified line widens.
inline bool isTypesetSpace(uint8_t c) {
    return c == typesetBlank || c == typesetNoBreakSpace;
}

// The most bytes of one paragraph held and set at once (soft hyphens not counted). A longer
// paragraph is set in pieces of this size: each piece is set as if the paragraph went on, its
// last line is held back and begins the next piece.
constexpr int32_t heldParagraphBytes = 16384;

struct HeldParagraph {
    uint8_t bytes[heldParagraphBytes];
    uint8_t softHyphenAfter[heldParagraphBytes]; // 1 where a soft hyphen followed the byte
    int32_t length;
    bool complete; // the paragraph ends with the held bytes: its CR or the text's end came
};

enum class LineEnd : uint8_t { start, indent, blank, softHyphen, hyphen, cut, paragraphEnd };

// One line of a set paragraph, by positions (0-based) in the held bytes.
struct SetLine {
    int32_t start; // its first byte
    int32_t end;   // one past its last drawn byte; a soft hyphen's hyphen comes after it
    int32_t next;  // where the line after it begins: past the blanks of its break
    LineEnd kind;
};

// What a setting is for: the column's width (right - left + 1) and the typesetting words.
struct LineMeasure {
    int32_t width;
    uint8_t typesetting; // typesetJustify, typesetHyphens (settings/settings_file.h)
};

// Sets the held bytes from `from` on, the first line opening the paragraph (holding its indent)
// when `opening` is set, every line for the same measure. Writes the lines in order into
// `lines` (room for heldParagraphBytes) and gives their count. For a paragraph not complete the
// last line given is only where the held bytes' last break falls: it is to be set again with
// the bytes that follow.
int32_t breakParagraph(const HeldParagraph& paragraph, int32_t from, bool opening,
                       const LineMeasure& measure, SetLine* lines);

// The advance widths of a line's drawn bytes, its hyphen included.
int32_t setLineWidth(const HeldParagraph& paragraph, const SetLine& line);
