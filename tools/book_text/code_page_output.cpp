#include "book_text/code_page_output.h"

#include "book_text/hyphenation.h"
#include "book_text/replacement_table.h"
#include "book_text/utf8.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>

namespace {

// The blocks of combining marks: the common ones, their extensions and supplement, those for
// symbols and the half marks.
bool isCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

// Removed rather than replaced: soft hyphens, zero-width characters, combining marks, variation
// selectors and control codes.
bool isInvisible(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) ||
           c == 0xFEFF || isCombiningMark(c) || isControlCharacter(c) || c == 0x034F ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

// Wide, thin and other spaces, which the summary names by their code alone (the table writes
// them as blanks).
bool isSpace(char32_t c) {
    return (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000 || c == 0x1680;
}

class Encoder {
  public:
    // An invisible character is removed even where the code page holds it, so it gets no byte;
    // but a soft hyphen is kept when asked.
    Encoder(const CodePageMap& map, bool keepSoftHyphens) {
        for (int b = firstCellCode; b <= 255; ++b) {
            const char32_t c = map.characterOf[b - firstCellCode];
            if (c != 0 && c < 0x10000 && (!isInvisible(c) || (c == 0xAD && keepSoftHyphens)) &&
                byteOf_[c] == 0)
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

    // The row of the character, or nullptr.
    static const ReplacementRow* rowOf(char32_t c) {
        const ReplacementRow* end = std::end(replacementRows);
        const ReplacementRow* row = std::lower_bound(
            std::begin(replacementRows), end, c,
            [](const ReplacementRow& entry, char32_t key) { return entry.character < key; });
        return row != end && row->character == c ? row : nullptr;
    }

    // The character written wholly in the code page, through rows of replacements no deeper
    // than `depth`; false when it cannot be.
    bool replace(char32_t c, int depth, std::string& out) {
        const ReplacementRow* row = rowOf(c);
        if (row == nullptr) return false;
        for (const char32_t* form : row->forms)
            if (form != nullptr && encodeAll(form, out)) return true;
        if (depth == 0) return false;
        std::string piece;
        for (const char32_t* form : row->forms) {
            if (form == nullptr) break;
            out.clear();
            bool whole = true;
            for (const char32_t* at = form; *at != 0 && whole; ++at) {
                if (*at < 0x10000 && byteOf_[*at] != 0)
                    out += char(byteOf_[*at]);
                else if ((whole = replace(*at, depth - 1, piece)))
                    out += piece;
            }
            if (whole) return true;
        }
        return false;
    }

    std::string fallback(char32_t c) {
        if (isInvisible(c)) return "";
        std::string out;
        if (replace(c, 2, out)) return out;
        return "?";
    }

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

std::string encodeBook(const BookText& book, const CodePageMap& map, OutputSummary& summary,
                       TextHyphenation* hyphenation) {
    Encoder encoder(map, hyphenation != nullptr && hyphenation->keepsSoftHyphens());
    std::string out;
    // About one byte for each of UTF-8's, and CR LF for each line: grown in steps, a text of
    // millions of lines would take twice its room for a while.
    out.reserve(book.paragraphs.bytes() + book.paragraphs.size());
    std::string line;
    std::string piece;
    std::string hyphenated;
    bool lineBefore = true; // the text starts as if after an empty line
    for (const Paragraph& paragraph : book.paragraphs) {
        line.clear();
        const std::string_view text = paragraph.text;
        for (size_t at = 0; at < text.size();) {
            const char32_t c = nextCharacter(text, at);
            if (!encoder.encode(c, piece)) count(c, piece, summary);
            // A space that became a blank is a blank like any other: none at either end of
            // the line, never two in a row; a preformatted line keeps its blanks as they are.
            for (const char b : piece)
                if (b != ' ' || paragraph.preformatted || (!line.empty() && line.back() != ' '))
                    line += b;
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
        if (hyphenation != nullptr && !paragraph.preformatted) {
            hyphenation->paragraph(line, paragraph.heading, hyphenated);
            out += hyphenated;
        } else {
            out += line;
        }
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
