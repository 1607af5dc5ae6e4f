#include "bench/bench_input.h"

#include "font/strip_font_file.h"

#include <cstddef>

namespace {

// A fixed-seed generator, so that every run reads the same text.
struct Random {
    // Must not be zero: shifts and exclusive-ors of zero give zero, and the generator would stay
    // there.
    uint64_t state = 0x9E3779B97F4A7C15u;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 32);
    }
    // Gives 0 to n - 1, so n must be positive.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// Windows-1251 lower-case letters, each repeated about as often as in Russian prose.
constexpr char russianConsonants[] = "\xED\xED\xED\xF2\xF2\xF2\xF1\xF1\xF1\xF0\xF0\xE2\xE2\xEB\xEB"
                                     "\xEA\xEA\xEC\xEC\xE4\xE4\xEF\xEF\xE3\xE7\xE1\xF7\xE9\xF5\xE6"
                                     "\xF8\xF6\xF9\xF4";
constexpr char russianVowels[] = "\xEE\xEE\xEE\xE5\xE5\xE5\xE0\xE0\xE0\xE8\xE8\xF3\xFF\xFB\xFE\xFD";
// Callers draw below sizeof - 1 from these letter strings, which keeps the closing NUL out of the
// text.
constexpr char russianEndings[] = "\xFC\xE9\xF2\xEC\xF5\xE5\xE0\xFF";

const char* const englishWords[] = {
    "the",     "of",      "and",     "to",       "in",       "a",        "is",      "that",
    "for",     "it",      "as",      "was",      "with",     "be",       "by",      "on",
    "not",     "he",      "this",    "are",      "or",       "his",      "from",    "at",
    "which",   "but",     "have",    "an",       "had",      "they",     "you",     "were",
    "their",   "one",     "all",     "we",       "can",      "her",      "has",     "there",
    "been",    "if",      "more",    "when",     "will",     "would",    "who",     "so",
    "no",      "time",    "people",  "water",    "river",    "light",    "evening", "window",
    "letter",  "garden",  "morning", "silence",  "winter",   "harbour",  "station", "between",
    "through", "without", "another", "remember", "together", "question",
};
constexpr int englishWordCount = int(sizeof englishWords / sizeof englishWords[0]);

constexpr char softHyphen = '\xAD';

// A soft hyphen at `at` of the word that begins at `start` and ends at `end`, when two letters at
// least stand on either side.
void markSyllable(std::string& out, size_t start, size_t at, size_t end, size_t& shift) {
    if (at - start < 2 || end - at < 2) return;
    out.insert(out.begin() + std::ptrdiff_t(at + shift), softHyphen);
    ++shift;
}

void addRussianWord(Random& random, std::string& out, bool capital, bool softHyphens) {
    const int syllables = 1 + random.below(4);
    const size_t start = out.size();
    size_t syllableStarts[4] = {};
    for (int s = 0; s < syllables; ++s) {
        syllableStarts[s] = out.size();
        out += russianConsonants[random.below(int(sizeof russianConsonants) - 1)];
        out += russianVowels[random.below(int(sizeof russianVowels) - 1)];
        if (random.below(4) == 0)
            out += russianConsonants[random.below(int(sizeof russianConsonants) - 1)];
    }
    if (random.below(3) == 0) out += russianEndings[random.below(int(sizeof russianEndings) - 1)];
    if (capital) out[start] = char(uint8_t(out[start]) - 0x20); // upper case is 32 codes lower
    if (!softHyphens) return;
    const size_t end = out.size();
    size_t shift = 0;
    for (int s = 1; s < syllables; ++s)
        markSyllable(out, start, syllableStarts[s], end, shift);
}

bool isEnglishVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// English words take a soft hyphen after each vowel that a consonant and a vowel follow.
void addEnglishWord(Random& random, std::string& out, bool capital, bool softHyphens) {
    const size_t start = out.size();
    out += englishWords[random.below(englishWordCount)];
    if (capital) out[start] = char(out[start] - 'a' + 'A');
    if (!softHyphens) return;
    const size_t end = out.size();
    size_t shift = 0;
    for (size_t at = start + 1; at + 1 < end; ++at)
        if (isEnglishVowel(out[at - 1 + shift]) && !isEnglishVowel(out[at + shift]) &&
            isEnglishVowel(out[at + 1 + shift]))
            markSyllable(out, start, at, end, shift);
}

void addSentence(Random& random, std::string& out, bool russian, bool softHyphens) {
    const int words = 4 + random.below(18);
    for (int w = 0; w < words; ++w) {
        if (w > 0) out += random.below(9) == 0 ? ", " : " ";
        if (russian)
            addRussianWord(random, out, w == 0, softHyphens);
        else
            addEnglishWord(random, out, w == 0, softHyphens);
    }
    const int end = random.below(10);
    out += end < 7 ? "." : end < 9 ? "!" : "?";
}

// A paragraph of one to eight sentences, now and then a short line of dialogue or an empty line.
void addParagraph(Random& random, std::string& out, bool softHyphens) {
    const bool russian = random.below(10) < 7;
    const int kind = random.below(12);
    if (kind == 0) {
        out += "\r\n";
        return;
    }
    if (kind <= 2) out += "\x97 "; // a dash opens a line of dialogue
    const int sentences = kind <= 2 ? 1 : 1 + random.below(8);
    for (int s = 0; s < sentences; ++s) {
        if (s > 0) out += ' ';
        addSentence(random, out, russian, softHyphens);
    }
    out += "\r\n";
}

} // namespace

std::string benchText(uint64_t size, bool softHyphens) {
    Random random;
    std::string out;
    out.reserve(size_t(size) + 4096);
    while (out.size() < size)
        addParagraph(random, out, softHyphens);
    out.resize(size_t(size));
    return out;
}

namespace {

constexpr int fontHeight = 16; // 15 glyph rows and the marker row
constexpr int firstCode = 32;
constexpr int codeCount = 224;

// Widths of a serif face at this size: narrow punctuation and i, l; wide m, w, capitals.
int glyphWidth(int code) {
    if (code == ' ') return 4;
    if (code < 'A' && !(code >= '0' && code <= '9')) return 4;
    if (code >= '0' && code <= '9') return 7;
    if (code >= 'A' && code <= 'Z') return code == 'M' || code == 'W' ? 12 : code == 'I' ? 4 : 9;
    if (code >= 'a' && code <= 'z') {
        if (code == 'i' || code == 'j' || code == 'l') return 3;
        if (code == 'f' || code == 'r' || code == 't') return 5;
        if (code == 'm' || code == 'w') return 10;
        return 7;
    }
    if (code >= 0xC0 && code <= 0xDF) { // Cyrillic capitals
        const int letter = code - 0xC0;
        // Offsets from the first capital, the same for the small letters below: 6, 24, 25, 27 and
        // 30 are the wide Zh, Sh, Shch, Yeru and Yu.
        return letter == 6 || letter == 24 || letter == 25 || letter == 27 || letter == 30 ? 13 : 9;
    }
    if (code >= 0xE0) { // Cyrillic small letters
        const int letter = code - 0xE0;
        if (letter == 6 || letter == 24 || letter == 25 || letter == 27 || letter == 30) return 10;
        if (letter == 12) return 9;
        return 7;
    }
    // What is left: ASCII signs after the capitals and after the small letters get 5, codes 0x80
    // to 0xBF get 7.
    return code < 0x80 ? 5 : 7;
}

// A plain box with a stem for every glyph, rows counted from 1 at the top: capitals and
// ascenders from row 2, small letters from row 6, descenders down to row 15.
bool glyphInk(int code, int row, int column, int width) {
    if (code == ' ' || width < 3) return false;
    const bool capital = (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDF) ||
                         (code >= '0' && code <= '9') || code == 'b' || code == 'd' || code == 'l';
    const bool descender = code == 'g' || code == 'p' || code == 'q' || code == 'y' ||
                           code == 0xF0 || code == 0xF3 || code == 0xE4 || code == 0xF9;
    const int top = capital ? 2 : 6;
    const int bottom = descender ? 15 : 12;
    if (code < 'A' && !(code >= '0' && code <= '9')) return column == 2 && row >= 10 && row <= 12;
    // The last column stays blank so that neighbouring glyphs do not touch.
    if (row < top || row > bottom || column == width) return false;
    // Odd codes get a middle stem, which tells neighbouring letters apart. For 'a' (97, width 7)
    // columns 1, 3 and 6 are inked between the bars at rows 6 and 12.
    return column == 1 || column == width - 1 || row == top || row == 12 ||
           (column == width / 2 && row > top && (code & 1) != 0);
}

} // namespace

std::string testFontFile() {
    StripFontImage font;
    // Widths are pushed in code order, so entry 0 belongs to code 32 and the last to 255.
    for (int code = firstCode; code < firstCode + codeCount; ++code)
        font.widths.push_back(glyphWidth(code));
    font.height = fontHeight;
    font.ink = [](int code, int row, int column) {
        return glyphInk(code, row, column, glyphWidth(code));
    };
    return font.file();
}
