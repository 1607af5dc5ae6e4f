/*
 * Checks, decodes, counts and writes UTF-8 one character at a time, with no state kept between
 * calls; only firstInvalidUtf8 validates, and nextCharacter relies on text that would pass it.
 */
#include "book_text/utf8.h"

#include <cstdint>

size_t firstInvalidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = uint8_t(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int follow;
        // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, so it is
        // refused as overlong.
        char32_t least;
        char32_t value;
        if ((lead & 0xE0) == 0xC0)
            follow = 1, least = 0x80, value = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            follow = 2, least = 0x800, value = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            follow = 3, least = 0x10000, value = lead & 0x07;
        else
            return i;
        // The last byte needed sits at i + follow; a character cut off by the end is reported at
        // its lead byte.
        if (i + size_t(follow) >= text.size()) return i;
        for (int k = 1; k <= follow; ++k) {
            const auto next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return i;
            value = value << 6 | (next & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
        i += size_t(follow) + 1;
    }
    return std::string_view::npos;
}

// `at` must be below text.size(), since the lead byte is read unchecked.
char32_t nextCharacter(std::string_view text, size_t& at) {
    const auto lead = uint8_t(text[at++]);
    if (lead < 0x80) return lead;
    int follow = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
    char32_t value = lead & (follow == 1 ? 0x1F : follow == 2 ? 0x0F : 0x07);
    while (follow-- > 0 && at < text.size())
        value = value << 6 | (uint8_t(text[at++]) & 0x3F);
    return value;
}

size_t countCharacters(std::string_view text) {
    size_t count = 0;
    // Continuation bytes (10xxxxxx) are skipped, so a character counts once, by its lead byte.
    for (const char c : text)
        if ((uint8_t(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The caller must keep c within 0x10FFFF and outside the surrogates; 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string blanksCollapsed(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (isSpaceByte(c)) {
            // Stays false until something is written, which drops leading blanks; a trailing run
            // goes because its blank waits for a next character.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}
