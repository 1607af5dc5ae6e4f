#include "book_text/code_page_output.h"

#include "book_text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <unordered_map>

namespace {

// Plain forms, best first; the first one the code page holds wholly is taken.
struct PlainForms {
    char32_t character;
    const char32_t* forms[3];
};

const PlainForms plainForms[] = {
    {0x00A0, {U" "}},                       // no-break space
    {0x2007, {U"\u00A0", U" "}},            // figure space
    {0x202F, {U"\u00A0", U" "}},            // narrow no-break space
    {0x2011, {U"-"}},                       // non-breaking hyphen
    {0x2010, {U"-"}},                       // hyphen
    {0x2012, {U"\u2013", U"-"}},            // figure dash
    {0x2013, {U"-"}},                       // en dash
    {0x2014, {U"\u2013", U"-"}},            // em dash
    {0x2015, {U"\u2014", U"\u2013", U"-"}}, // horizontal bar
    {0x2212, {U"\u2013", U"-"}},            // minus sign
    {0x2018, {U"'"}},                       // quotation marks
    {0x2019, {U"'"}},
    {0x201A, {U"'"}},
    {0x201B, {U"'"}},
    {0x2039, {U"'"}},
    {0x203A, {U"'"}},
    {0x2032, {U"'"}},
    {0x201C, {U"\""}},
    {0x201D, {U"\""}},
    {0x201E, {U"\""}},
    {0x201F, {U"\""}},
    {0x00AB, {U"\""}},
    {0x00BB, {U"\""}},
    {0x2033, {U"\""}},
    {0x2026, {U"..."}},          // ellipsis
    {0x2022, {U"\u00B7", U"*"}}, // bullet
    {0x2116, {U"No."}},          // numero sign
    {0x2122, {U"(TM)"}},
    {0x00A9, {U"(C)"}},
    {0x00AE, {U"(R)"}},
};

// Latin letters with diacritics, U+00C0 to U+017F, as their base letters; '\0' where the
// character has no single base letter (below: multiLetter).
const char latinBase[] = "AAAAAA\0CEEEEIIIIDNOOOOOxOUUUUY\0\0aaaaaa\0ceeeeiiiidnooooo/ouuuuy\0y"
                         "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi\0\0JjKkkLlLlLlLlLlNn"
                         "NnNn\0NnOoOoOo\0\0RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof latinBase - 1 == 0x180 - 0xC0, "one entry for each of U+00C0 to U+017F");

const struct {
    char32_t character;
    const char* letters;
} multiLetter[] = {
    {0x00C6, "AE"}, {0x00DE, "TH"}, {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00FE, "th"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0149, "'n"}, {0x0152, "OE"}, {0x0153, "oe"},
};

bool isInvisible(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) ||
           c == 0xFEFF || (c >= 0x0300 && c <= 0x036F) || isControlCharacter(c) || c == 0x034F ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

bool isSpace(char32_t c) {
    return (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000 || c == 0x1680;
}

class Encoder {
  public:
    // An invisible character is removed even where the code page holds it, so it gets no byte.
    Encoder(const std::string& codePage, const CodePageMap& map) : codePage_(codePage) {
        for (int b = firstCellCode; b <= 255; ++b) {
            const char32_t c = map.characterOf[b - firstCellCode];
            if (c != 0 && c < 0x10000 && !isInvisible(c) && byteOf_[c] == 0)
                byteOf_[c] = uint8_t(b);
        }
        byteOf_[0x20] = 0x20;
    }

    // The bytes for one character, or false when it is written otherwise (`out` then holds
    // the replacement, empty when the character is removed).
    bool encode(char32_t c, std::string& out) {
        if (c < 0x10000 && byteOf_[c] != 0) {
            out.assign(1, char(byteOf_[c]));
            return true;
        }
        const auto cached = fallbacks_.find(c);
        if (cached != fallbacks_.end()) {
            out = cached->second;
            return false;
        }
        out = fallback(c);
        fallbacks_.emplace(c, out);
        return false;
    }

  private:
    bool encodeAll(const char32_t* text, std::string& out) {
        out.clear();
        for (; *text != 0; ++text) {
            if (*text >= 0x10000 || byteOf_[*text] == 0) return false;
            out += char(byteOf_[*text]);
        }
        return true;
    }

    std::string fallback(char32_t c) {
        std::string out;
        if (isInvisible(c)) return "";
        if (isSpace(c)) return " ";
        for (const PlainForms& entry : plainForms)
            if (entry.character == c)
                for (const char32_t* form : entry.forms)
                    if (form != nullptr && encodeAll(form, out)) return out;
        if (c >= 0xC0 && c < 0x180) {
            const char base = latinBase[c - 0xC0];
            if (base != '\0') return std::string(1, base);
            for (const auto& entry : multiLetter)
                if (entry.character == c) return entry.letters;
        }
        if (transliterate(c, out)) return out;
        return "?";
    }

    // iconv's own transliteration of the one character, when it gives more than "?".
    bool transliterate(char32_t c, std::string& out) {
        const iconv_t convert = iconv_open((codePage_ + "//TRANSLIT").c_str(), "UTF-32LE");
        if (convert == iconv_t(-1)) return false;
        char in[4] = {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), char(c >> 24)};
        char buffer[32];
        char* from = in;
        char* to = buffer;
        size_t fromLeft = sizeof in, toLeft = sizeof buffer;
        const size_t result = iconv(convert, &from, &fromLeft, &to, &toLeft);
        iconv_close(convert);
        out.assign(buffer, sizeof buffer - toLeft);
        if (result == size_t(-1) || out.empty() || out.find('?') != std::string::npos) return false;
        for (const char b : out)
            if (uint8_t(b) < 32) return false;
        return true;
    }

    std::string codePage_;
    uint8_t byteOf_[0x10000] = {};
    std::unordered_map<char32_t, std::string> fallbacks_;
};

void count(char32_t c, const std::string& writtenAs, OutputSummary& summary) {
    if (writtenAs.empty()) {
        ++summary.removed;
        if (c == 0x00AD) ++summary.softHyphens;
    } else {
        ++summary.replaced;
        if (writtenAs == "?") ++summary.asQuestion;
    }
    if (summary.first.size() >= shownReplacements) return;
    for (const Replacement& shown : summary.first)
        if (shown.character == c) return;
    summary.first.push_back({c, writtenAs});
}

std::string characterName(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    std::string name = code;
    if (c == 0x00AD) return name + " (soft hyphen)";
    if (isInvisible(c) || isSpace(c)) return name;
    name += " \"";
    appendUtf8(name, c);
    return name + "\"";
}

// The replacement bytes shown in UTF-8 again, so that the terminal can show them.
std::string shownAsUtf8(const std::string& bytes, const CodePageMap& map) {
    std::string shown;
    for (const char b : bytes) {
        const char32_t c = map.characterOf[uint8_t(b) - firstCellCode];
        appendUtf8(shown, uint8_t(b) < 128 || c == 0 ? char32_t(uint8_t(b)) : c);
    }
    return shown;
}

} // namespace

std::string encodeBook(const BookText& book, const std::string& codePage, const CodePageMap& map,
                       OutputSummary& summary) {
    Encoder encoder(codePage, map);
    std::string out;
    std::string line;
    std::string piece;
    bool lineBefore = true; // the text starts as if after an empty line
    for (const Paragraph& paragraph : book.paragraphs) {
        line.clear();
        for (size_t at = 0; at < paragraph.text.size();) {
            const char32_t c = nextCharacter(paragraph.text, at);
            if (!encoder.encode(c, piece)) count(c, piece, summary);
            // A space that became a blank is a blank like any other: none at either end of
            // the line, never two in a row.
            for (const char b : piece)
                if (b != ' ' || (!line.empty() && line.back() != ' ')) line += b;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.empty()) {
            // An empty line, but never two in a row nor one at the start; a paragraph of
            // removed characters only is no empty line.
            if (paragraph.text.empty() && !lineBefore) out += "\r\n";
            lineBefore = lineBefore || paragraph.text.empty();
            continue;
        }
        out += line;
        out += "\r\n";
        ++summary.paragraphs;
        lineBefore = false;
    }
    return out;
}

std::string summaryLine(const OutputSummary& summary, const std::string& codePage,
                        const CodePageMap& map) {
    if (summary.replaced == 0 && summary.removed == 0) return "";
    const size_t total = summary.replaced + summary.removed;
    std::string line = std::to_string(total) +
                       (total == 1 ? " character is not in " : " characters are not in ") +
                       codePage + ": " + std::to_string(summary.replaced) + " replaced";
    if (summary.asQuestion > 0) line += " (" + std::to_string(summary.asQuestion) + " by \"?\")";
    line += ", " + std::to_string(summary.removed) + " removed";
    if (summary.softHyphens > 0)
        line += " (" + std::to_string(summary.softHyphens) + " soft hyphens)";
    line += "; first";
    const char* separator = " ";
    for (const Replacement& shown : summary.first) {
        line += separator + characterName(shown.character);
        line += shown.writtenAs.empty() ? " removed"
                                        : " as \"" + shownAsUtf8(shown.writtenAs, map) + "\"";
        separator = ", ";
    }
    return line;
}
