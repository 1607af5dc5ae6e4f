#include "book_text/plain_text_reader.h"

#include "book_text/code_page_encodings.h"
#include "book_text/utf8.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// The widest a text may be wrapped at: a text whose lines run longer has its paragraphs typed
// as one line each.
constexpr size_t widestWrap = 160;
// The wrap width is the length that this share of the lines does not pass, so that a few long
// lines (a heading, an address, a table row) do not hide the width the rest are wrapped at.
constexpr double wrapWidthShare = 0.95;
// A line inside a hard-wrapped paragraph falls short of the wrap width by at most a word or
// two, so it reaches this share of the wrap width.
constexpr double wrappedLineShare = 0.6;
// The share of the lines inside paragraphs that must look wrapped: in a text whose paragraphs
// are parted by empty lines, and in one where only indents part them.
constexpr double wrappedShareWithEmptyLines = 0.5;
constexpr double wrappedShareWithIndents = 0.6;

// The name, its letters in upper case and without '-' and '_': "utf-16le" is "UTF16LE".
std::string plainName(const std::string& name) {
    std::string plain;
    for (const char c : name)
        if (c != '-' && c != '_') plain += char(std::toupper((unsigned char)c));
    return plain;
}

// UTF-16 in the byte order given, or after a byte order mark, which goes (either way); an
// odd byte at the end or a lone surrogate is no UTF-16.
std::string utf16ToUtf8(const std::string& bytes, bool bigEndian, const char* name) {
    size_t at = 0;
    if (bytes.size() >= 2) {
        const auto first = uint8_t(bytes[0]), second = uint8_t(bytes[1]);
        if ((first == 0xFE && second == 0xFF) || (first == 0xFF && second == 0xFE)) {
            bigEndian = first == 0xFE;
            at = 2;
        }
    }
    const auto unit = [&](size_t i) {
        const auto a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        return char32_t(bigEndian ? a << 8 | b : b << 8 | a);
    };
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t c = unit(at);
        if (c >= 0xD800 && c <= 0xDFFF) {
            const char32_t low = c <= 0xDBFF && at + 3 < bytes.size() ? unit(at + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                throw BookProblem(std::string("not valid ") + name + " text at byte " +
                                  std::to_string(at));
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        appendUtf8(text, c);
    }
    if (at < bytes.size())
        throw BookProblem(std::string("not valid ") + name + " text at byte " + std::to_string(at));
    return text;
}

// The text in the named encoding as UTF-8: UTF-8 itself, UTF-16 or a single-byte code page of
// tools/common, decoded here without iconv on either build.
std::string namedEncodingToUtf8(const std::string& bytes, const std::string& name) {
    const std::string plain = plainName(name);
    if (plain == "UTF8") {
        const size_t bad = firstInvalidUtf8(bytes);
        if (bad != std::string::npos)
            throw BookProblem("not valid " + name + " text at byte " + std::to_string(bad));
        return bytes;
    }
    if (plain == "UTF16" || plain == "UTF16BE") return utf16ToUtf8(bytes, true, name.c_str());
    if (plain == "UTF16LE") return utf16ToUtf8(bytes, false, name.c_str());
    CodePageMap map;
    const std::string problem = mapCodePage(name.c_str(), map);
    if (problem.rfind("unknown", 0) == 0) throw BookProblem("unknown encoding \"" + name + "\"");
    if (!problem.empty())
        throw BookProblem("encoding \"" + name +
                          "\" is neither UTF-8, UTF-16 nor a single-byte code page");
    size_t undefinedAt = 0;
    std::string text = singleByteToUtf8(bytes, map, undefinedAt);
    if (undefinedAt != std::string::npos)
        throw BookProblem("not valid " + name + " text at byte " + std::to_string(undefinedAt) +
                          " (a byte the code page does not define)");
    return text;
}

struct Line {
    std::string_view text; // without its line end
    size_t indent;         // leading blanks and tabs, a tab counted as one
    size_t length;         // characters up to the last non-blank
    bool empty() const { return length == 0; }
};

std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const std::string_view line(text.data() + start, end - start);
        Line entry{line, 0, 0};
        while (entry.indent < line.size() &&
               (line[entry.indent] == ' ' || line[entry.indent] == '\t'))
            ++entry.indent;
        size_t last = line.size();
        while (last > entry.indent && isSpaceByte(line[last - 1]))
            --last;
        if (last > entry.indent) entry.length = countCharacters(line.substr(0, last));
        lines.push_back(entry);
        if (end == text.size()) break;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// For a line that is no empty line: where no line is indented deeper than the least indent,
// none starts a paragraph this way.
bool startsParagraph(const Line& line, size_t leastIndent) {
    return line.indent > leastIndent;
}

// Lines of a paragraph follow one another: lines that are no empty line, and whose next
// line neither is one nor starts a paragraph by its indent.
bool isHardWrapped(const std::vector<Line>& lines, bool indents, size_t leastIndent) {
    std::vector<size_t> lengths;
    for (const Line& line : lines)
        if (!line.empty()) lengths.push_back(line.length);
    if (lengths.empty()) return false;
    const auto at = lengths.begin() + std::ptrdiff_t(wrapWidthShare * double(lengths.size() - 1));
    std::nth_element(lengths.begin(), at, lengths.end());
    const size_t wrapWidth = *at;
    if (wrapWidth > widestWrap) return false;
    size_t inside = 0, nearFull = 0;
    bool emptyLines = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        emptyLines = emptyLines || (lines[i].empty() && i > 0 && !lines[i - 1].empty());
        if (lines[i].empty() || lines[i + 1].empty() || startsParagraph(lines[i + 1], leastIndent))
            continue;
        ++inside;
        if (double(lines[i].length) >= wrappedLineShare * double(wrapWidth)) ++nearFull;
    }
    if (inside == 0) return false;
    // Where neither empty lines nor indents part paragraphs, the lines cannot be joined.
    if (emptyLines) return double(nearFull) >= wrappedShareWithEmptyLines * double(inside);
    return indents && double(nearFull) >= wrappedShareWithIndents * double(inside);
}

// Paragraphs begin with an indent when some lines are indented deeper than the least indent
// and others are not.
bool beginsWithIndents(const std::vector<Line>& lines, size_t& leastIndent) {
    leastIndent = SIZE_MAX;
    for (const Line& line : lines)
        if (!line.empty() && line.indent < leastIndent) leastIndent = line.indent;
    for (const Line& line : lines)
        if (!line.empty() && line.indent > leastIndent) return true;
    return false;
}

} // namespace

std::string plainTextAsUtf8(const std::string& bytes, const std::string& encoding) {
    std::string text;
    if (!encoding.empty()) {
        text = namedEncodingToUtf8(bytes, encoding);
    } else if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                     (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF))) {
        text = utf16ToUtf8(bytes, true, "UTF-16"); // the mark tells the byte order
    } else {
        const size_t bad = firstInvalidUtf8(bytes);
        if (bad != std::string::npos)
            throw BookProblem("not UTF-8 text (byte " + std::to_string(bad) +
                              "); name its encoding with --from");
        text = bytes;
    }
    text.erase(0, byteOrderMarkLength(text));
    if (text.find('\0') != std::string::npos)
        throw BookProblem("not a text: it holds NUL characters");
    return text;
}

namespace {

void gatherParagraphs(const std::vector<Line>& lines, bool keepLines, ParagraphBuilder& builder) {
    if (keepLines) {
        for (const Line& line : lines) {
            if (line.empty())
                builder.emptyLine();
            else
                builder.text(line.text.data(), line.text.size());
            builder.end();
        }
        return;
    }
    size_t leastIndent = 0;
    const bool indents = beginsWithIndents(lines, leastIndent);
    const bool wrapped = isHardWrapped(lines, indents, leastIndent);
    for (const Line& line : lines) {
        if (!wrapped || line.empty() || startsParagraph(line, leastIndent)) builder.end();
        builder.blank();
        builder.text(line.text.data(), line.text.size());
    }
    builder.end();
}

} // namespace

BookText readPlainText(const std::string& bytes, const PlainTextOptions& options) {
    const std::string text = plainTextAsUtf8(bytes, options.encoding);
    const std::vector<Line> lines = splitLines(text); // views into text
    BookText book;
    ParagraphBuilder builder(book);
    gatherParagraphs(lines, options.keepLines, builder);
    // A text that ends in empty lines leaves one behind; it shows nothing.
    if (!book.paragraphs.empty() && book.paragraphs.back().text.empty()) book.paragraphs.pop_back();
    return book;
}
