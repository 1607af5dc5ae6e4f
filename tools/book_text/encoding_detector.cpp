#include "book_text/encoding_detector.h"

#include "book_text/book_text.h"
#include "book_text/letter_frequencies.h"
#include "common/code_page.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

struct Candidate {
    const char* name;
    bool cyrillic;
    // How much less often books come in it than in the most common encoding of its script (a
    // natural logarithm): of two readings that weigh nearly alike, as a few letters may,
    // the more common wins.
    double rarer;
};

// In the order ties go.
const Candidate candidates[] = {
    {"WINDOWS-1251", true, 0},   {"KOI8-R", true, -1},      {"KOI8-U", true, -1},
    {"CP866", true, -2},         {"ISO-8859-5", true, -3},  {"WINDOWS-1252", false, 0},
    {"WINDOWS-1250", false, -4}, {"ISO-8859-2", false, -5},
};
constexpr int candidateCount = int(sizeof candidates / sizeof candidates[0]);

// Shares of running text, as natural logarithms.
const double letterOutsideLanguage = std::log(1e-5); // a letter of its script it lacks
const double letterOfOtherScript = std::log(1e-6);
const double commonSign = std::log(1e-3);  // quotes, dashes, no-break space, ...
const double rareSign = std::log(1e-6);    // box drawing, fractions, other signs
const double miscased = std::log(1e-3);    // a capital right after a small letter
const double mixedScript = std::log(1e-4); // a Cyrillic letter beside an ASCII one
const double asciiShareWeight = 0.25;
// The least a byte from 128 up may weigh on average in the best reading: a text of real words
// weighs -2 to -7, bytes that are no text in any of the encodings less than -9.
const double leastAverage = -9.0;

bool isCyrillicLetter(char32_t c) {
    return (c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491 || c == 0x40E || c == 0x45E;
}

bool isLatinLetter(char32_t c) {
    return (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || (c >= 0x100 && c <= 0x17F);
}

bool isLetter(char32_t c) {
    return (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) || isCyrillicLetter(c) ||
           isLatinLetter(c);
}

char32_t lowerCase(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs of capital and small letter, the capital even, except from Ĺ to ň and from Ź
        // to ž, where it is odd; ĸ and ŉ stand alone.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return oddCapitals ? (c % 2 == 1 ? c + 1 : c) : (c % 2 == 0 ? c + 1 : c);
    }
    return c;
}

bool isCapital(char32_t c) {
    return isLetter(c) && lowerCase(c) != c;
}

bool isSmall(char32_t c) {
    return isLetter(c) && lowerCase(c) == c;
}

bool isCommonSign(char32_t c) {
    switch (c) {
    case 0xA0:
    case 0xAB:
    case 0xBB:
    case 0xA7:
    case 0xB0:
    case 0xA9:
    case 0xAE:
    case 0xB7:
    case 0xBF:
    case 0xA1:
    case 0xAD:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2026:
    case 0x2022:
    case 0x2116:
    case 0x2122:
    case 0x2020:
    case 0x2021:
    case 0x20AC:
    case 0x2039:
    case 0x203A:
        return true;
    default:
        return false;
    }
}

// What the bytes of the text from 128 up tell, counted once for all the readings.
struct ByteCounts {
    uint64_t total = 0;
    uint64_t asciiLetters = 0;
    uint64_t besideHigh = 0;  // bytes from 128 up right after another
    uint64_t besideAscii = 0; // bytes from 128 up beside an ASCII letter
    uint32_t count[128] = {};
    uint32_t afterAsciiSmall[128] = {}; // right after an ASCII small letter
    uint32_t besideAsciiLetter[128] = {};
    std::vector<uint32_t> pairs = std::vector<uint32_t>(128 * 128); // one high byte, then another
};

bool isAsciiLetter(uint8_t b) {
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

ByteCounts countBytes(std::string_view text) {
    ByteCounts counts;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = uint8_t(text[i]);
        if (b < 0x80) {
            counts.asciiLetters += isAsciiLetter(b);
            continue;
        }
        ++counts.total;
        ++counts.count[b - 0x80];
        const uint8_t before = i > 0 ? uint8_t(text[i - 1]) : uint8_t(0);
        const uint8_t after = i + 1 < text.size() ? uint8_t(text[i + 1]) : uint8_t(0);
        if (before >= 'a' && before <= 'z') ++counts.afterAsciiSmall[b - 0x80];
        if (isAsciiLetter(before) || isAsciiLetter(after)) {
            ++counts.besideAsciiLetter[b - 0x80];
            ++counts.besideAscii;
        }
        if (before >= 0x80) {
            ++counts.pairs[size_t(before - 0x80) * 128 + (b - 0x80)];
            ++counts.besideHigh;
        }
    }
    return counts;
}

double letterWeight(char32_t c, const LanguageLetters& language, bool cyrillic) {
    const char32_t small = lowerCase(c);
    for (int i = 0; i < language.count; ++i)
        if (language.shares[i].letter == small) return std::log(language.shares[i].per10000 / 1e4);
    return isCyrillicLetter(c) == cyrillic ? letterOutsideLanguage : letterOfOtherScript;
}

// The weight of the text read in the encoding whose characters for bytes 128 to 255 are
// `characters`, or false when the encoding leaves a byte of it undefined.
bool weigh(const ByteCounts& counts, const char32_t* characters, bool cyrillicText,
           double& weight) {
    double best = -HUGE_VAL;
    struct Script {
        const LanguageLetters* languages;
        size_t count;
        bool cyrillic;
    };
    const Script scripts[] = {
        {cyrillicLanguages, std::size(cyrillicLanguages), true},
        {latinLanguages, std::size(latinLanguages), false},
    };
    for (const Script& script : scripts) {
        const bool cyrillic = script.cyrillic;
        if (cyrillic != cyrillicText) continue;
        for (size_t l = 0; l < script.count; ++l) {
            const LanguageLetters& language = script.languages[l];
            // In a Latin script the share of letters beyond ASCII tells languages apart: the
            // ASCII letters weigh what is left of the letters, lightly, since a text may hold
            // words of other languages (names, commands) as well.
            double sum = 0;
            if (!cyrillic) {
                int beyond = 0;
                for (int i = 0; i < language.count; ++i)
                    beyond += language.shares[i].per10000;
                sum = asciiShareWeight * std::log(1.0 - beyond / 1e4) * double(counts.asciiLetters);
            }
            for (int b = 0; b < 128; ++b) {
                if (counts.count[b] == 0) continue;
                const char32_t c = characters[b];
                if (c == 0) return false;
                const double each = isLetter(c)       ? letterWeight(c, language, cyrillic)
                                    : isCommonSign(c) ? commonSign
                                                      : rareSign;
                sum += each * counts.count[b];
            }
            if (sum > best) best = sum;
        }
    }
    for (int b = 0; b < 128; ++b) {
        const char32_t c = characters[b];
        if (isCapital(c)) best += miscased * counts.afterAsciiSmall[b];
        if (isCyrillicLetter(c)) best += mixedScript * counts.besideAsciiLetter[b];
        if (!isCapital(c)) continue;
        for (int a = 0; a < 128; ++a) {
            const uint32_t pair = counts.pairs[size_t(a) * 128 + b];
            if (pair != 0 && isSmall(characters[a])) best += miscased * pair;
        }
    }
    weight = best;
    return true;
}

} // namespace

std::string detectSingleByteEncoding(std::string_view bytes) {
    const ByteCounts counts = countBytes(bytes.substr(0, encodingSampleBytes));
    if (counts.total == 0) return "";
    // Cyrillic words are written in bytes from 128 up only, Latin ones in ASCII letters with a
    // few of those bytes among them.
    const bool cyrillicText = counts.besideHigh > counts.besideAscii;
    std::string found;
    double best = -HUGE_VAL;
    for (const Candidate& candidate : candidates) {
        if (candidate.cyrillic != cyrillicText) continue;
        const char* name = candidate.name;
        CodePageMap map;
        if (!mapCodePage(name, map).empty()) continue;
        char32_t characters[128];
        for (int b = 0; b < 128; ++b)
            characters[b] = map.characterOf[0x80 + b - firstCellCode];
        double weight = 0;
        if (!weigh(counts, characters, cyrillicText, weight)) continue;
        weight += candidate.rarer;
        if (weight > best) {
            best = weight;
            found = name;
        }
    }
    const double asciiWeight =
        cyrillicText ? 0 : asciiShareWeight * std::log(0.9) * double(counts.asciiLetters);
    if (found.empty() || (best - asciiWeight) / double(counts.total) < leastAverage) return "";
    return found;
}

std::string detectableEncodings() {
    std::string list;
    for (int i = 0; i < candidateCount; ++i)
        list += std::string(i == 0 ? "" : ", ") + candidates[i].name;
    return list;
}

namespace {

// The text is UTF-8 but for a few bytes (a damaged file, or one cut inside a character): of
// its bytes from 128 up, many more make well-formed UTF-8 characters than do not. A text in a
// single-byte encoding forms such characters only by chance, now and then.
bool mostlyUtf8(std::string_view text) {
    size_t characters = 0, strays = 0;
    for (size_t at = 0; at < text.size();) {
        const auto lead = uint8_t(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        size_t follow = 1;
        while (length > 0 && follow < length && at + follow < text.size() &&
               (uint8_t(text[at + follow]) & 0xC0) == 0x80)
            ++follow;
        if (length > 0 && follow == length) {
            ++characters;
            at += length;
        } else {
            ++strays;
            ++at;
        }
    }
    return characters >= 8 && characters >= 8 * strays;
}

} // namespace

std::string encodingFromText(std::string_view bytes, size_t invalidAt) {
    if (mostlyUtf8(bytes.substr(0, encodingSampleBytes)))
        throw BookProblem("not UTF-8 text at byte offset " + std::to_string(invalidAt) +
                          ", though the rest of it is UTF-8 (a damaged or cut file?); name its "
                          "encoding with --from");
    const std::string found = detectSingleByteEncoding(bytes);
    if (found.empty())
        throw BookProblem("not UTF-8 text at byte offset " + std::to_string(invalidAt) +
                          ", and its encoding cannot be told from its letters; name it with "
                          "--from (" +
                          detectableEncodings() + ")");
    return found;
}
