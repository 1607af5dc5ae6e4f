#include "book_text/plain_text_reader.h"

#include "book_text/code_page_encodings.h"
#include "book_text/encoding_detector.h"
#include "book_text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>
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
// In a text whose paragraphs are parted by empty lines, a line goes on the paragraph of the line
// before when that line with a blank and this line's first word would reach this share of the
// wrap width: a wrap breaks a line where the next word does not fit.
constexpr double wrappedReach = 0.8;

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
                throw BookProblem(std::string("not valid ") + name + " text at byte offset " +
                                  std::to_string(at));
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        appendUtf8(text, c);
    }
    if (at < bytes.size())
        throw BookProblem(std::string("not valid ") + name + " text at byte offset " +
                          std::to_string(at));
    return text;
}

// The text in the named encoding as UTF-8: UTF-8 itself, UTF-16 or a single-byte code page of
// tools/common, decoded here without iconv on either build.
std::string namedEncodingToUtf8(const std::string& bytes, const std::string& name) {
    const std::string plain = plainName(name);
    if (plain == "UTF8") {
        const size_t bad = firstInvalidUtf8(bytes);
        if (bad != std::string::npos)
            throw BookProblem("not valid " + name + " text at byte offset " + std::to_string(bad));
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
        throw BookProblem("not valid " + name + " text at byte offset " +
                          std::to_string(undefinedAt) + " (a byte the code page does not define)");
    return text;
}

struct Line {
    std::string_view text; // without its line end
    size_t indent;         // leading blanks, tabs and no-break spaces, each counted as one
    size_t indentBytes;    // the bytes they take (a no-break space takes two)
    size_t length;         // characters up to the last non-blank, the indent among them
    size_t firstWord;      // characters of the first word after the indent
    bool listMark;         // the line starts, after its indent, with a list mark and a blank
    bool rule;             // the line is one punctuation mark repeated ("=====", "-----")
    bool empty() const { return length == 0; }
};

// A list item's mark: "-", "*", "+", "•", "–" or "—", or a number, a letter or a small Roman
// numeral followed by "." or ")", or one of those in parentheses; then a blank (or a no-break
// space, which text browsers put after their bullets).
bool startsWithListMark(std::string_view text) {
    const auto blankAt = [&](size_t at) {
        return at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text.substr(at, 2) == "\u00A0");
    };
    if (text.empty()) return false;
    if (text[0] == '-' || text[0] == '*' || text[0] == '+') return blankAt(1);
    // A bullet, an en dash, or an em dash (which opens a line of dialogue the same way).
    const std::string_view lead = text.substr(0, 3);
    if (lead == "\u2022" || lead == "\u2013" || lead == "\u2014") return blankAt(3);
    const bool opened = text[0] == '(';
    size_t at = opened ? 1 : 0;
    const size_t start = at;
    if (at < text.size() && std::isdigit((unsigned char)text[at])) {
        while (at < text.size() && at - start < 3 && std::isdigit((unsigned char)text[at]))
            ++at;
    } else if (at < text.size() && std::isalpha((unsigned char)text[at])) {
        ++at;
        while (at < text.size() && at - start < 4 && std::strchr("ivxlc", text[at]) != nullptr &&
               std::strchr("ivxlc", text[start]) != nullptr)
            ++at;
    }
    if (at == start || at >= text.size()) return false;
    if (opened) return text[at] == ')' && blankAt(at + 1);
    return (text[at] == '.' || text[at] == ')') && blankAt(at + 1);
}

// An underline or a separator: three or more of one punctuation mark and nothing else.
bool isRule(std::string_view text) {
    if (text.size() < 3 || std::strchr("=-~*_#+.", text[0]) == nullptr) return false;
    return text.find_first_not_of(text[0]) == std::string_view::npos;
}

// The lines of a text one after another, each a view into it, without keeping them: a text of
// millions of short lines costs no memory beyond itself.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(Line& line) {
        if (done_) return false;
        size_t end = start_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        const std::string_view view = text_.substr(start_, end - start_);
        // Some texts indent with no-break spaces, which indent like blanks.
        size_t indent = 0, indentBytes = 0;
        for (;; ++indent) {
            if (indentBytes < view.size() &&
                (view[indentBytes] == ' ' || view[indentBytes] == '\t'))
                indentBytes += 1;
            else if (view.substr(indentBytes, 2) == "\u00A0")
                indentBytes += 2;
            else
                break;
        }
        size_t last = view.size();
        while (last > indentBytes && isSpaceByte(view[last - 1]))
            --last;
        if (last > indentBytes) {
            const std::string_view words = view.substr(indentBytes, last - indentBytes);
            size_t word = 0;
            while (word < words.size() && !isSpaceByte(words[word]))
                ++word;
            line = Line{view,
                        indent,
                        indentBytes,
                        countCharacters(view.substr(0, last)),
                        countCharacters(words.substr(0, word)),
                        startsWithListMark(words),
                        isRule(words)};
        } else {
            line = Line{view, indent, indentBytes, 0, 0, false, false};
        }
        if (end == text_.size())
            done_ = true;
        else
            start_ =
                end +
                (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
        return true;
    }

  private:
    std::string_view text_;
    size_t start_ = 0;
    bool done_ = false;
};

// What the whole text tells before its lines are gathered.
struct TextShape {
    size_t leastIndent = SIZE_MAX; // of the lines that are not empty
    bool indents = false;          // some lines are indented deeper than the least indent
    bool emptyLines = false;       // an empty line follows a line of text, before the last line
    size_t wrapWidth = 0;          // see wrapWidthShare; widestWrap + 1 for any width beyond
};

TextShape shapeOf(std::string_view text) {
    TextShape shape;
    // Lengths are only told apart up to widestWrap: a count for each, and one for all longer.
    std::vector<size_t> lengthCount(widestWrap + 2, 0);
    size_t lines = 0, deepestIndent = 0;
    LineCursor cursor(text);
    Line line, before{};
    bool first = true, pendingEmpty = false;
    while (cursor.next(line)) {
        // An empty line after text counts once a line follows it.
        if (pendingEmpty) shape.emptyLines = true;
        pendingEmpty = line.empty() && !first && !before.empty();
        first = false;
        before = line;
        if (line.empty()) continue;
        ++lines;
        ++lengthCount[std::min(line.length, widestWrap + 1)];
        if (line.indent < shape.leastIndent) shape.leastIndent = line.indent;
        if (line.indent > deepestIndent) deepestIndent = line.indent;
    }
    shape.indents = deepestIndent > shape.leastIndent;
    if (lines == 0) return shape;
    const auto rank = size_t(wrapWidthShare * double(lines - 1)); // as nth_element would pick
    size_t seen = 0;
    for (size_t length = 0; length < lengthCount.size(); ++length) {
        seen += lengthCount[length];
        if (seen > rank) {
            shape.wrapWidth = length;
            break;
        }
    }
    return shape;
}

// In a text whose paragraphs are parted by empty lines, how a line may follow the one before it
// in a paragraph, by their indents and marks: the first line of a paragraph may be indented
// deeper than the rest or carry a list mark (the rest then hang deeper); the rest share one
// indent; a line with a list mark after an item that has one starts the next item; an
// underline or a separator stands alone.
class ParagraphIndents {
  public:
    // Whether `line` can go on the paragraph of `before`, and goes on it unless the line before
    // was not broken by a wrap; otherwise `line` starts a paragraph.
    bool follows(const Line& before, const Line& line, bool brokenByWrap = true) {
        const bool second = linesSoFar_ == 1; // `before` is the paragraph's first line
        const bool item = second ? before.listMark : itemFirst_;
        bool fits = brokenByWrap && !before.empty() && !line.empty() && !(line.listMark && item) &&
                    !before.rule && !line.rule;
        if (fits && second) {
            fits = line.indent <= before.indent || before.listMark;
            restIndent_ = line.indent;
            itemFirst_ = before.listMark;
        } else if (fits) {
            fits = line.indent == restIndent_;
        }
        linesSoFar_ = fits ? linesSoFar_ + 1 : 1;
        return fits;
    }

  private:
    size_t linesSoFar_ = 1;
    size_t restIndent_ = 0;
    bool itemFirst_ = false;
};

// Where no line is indented deeper than the least indent, none starts a paragraph this way.
bool startsParagraph(const Line& line, size_t leastIndent) {
    return line.indent > leastIndent;
}

// Lines inside a paragraph are pairs of lines that follow one another as a paragraph's lines
// may; the text is hard-wrapped when enough of the first lines of such pairs run close to the
// wrap width.
bool isHardWrapped(std::string_view text, const TextShape& shape) {
    if (shape.wrapWidth == 0 || shape.wrapWidth > widestWrap) return false;
    size_t inside = 0, nearFull = 0;
    ParagraphIndents paragraph;
    LineCursor cursor(text);
    Line before{}, line;
    for (bool first = true; cursor.next(line); first = false, before = line) {
        if (first) continue;
        const bool follows = shape.emptyLines ? paragraph.follows(before, line)
                                              : !before.empty() && !line.empty() &&
                                                    !startsParagraph(line, shape.leastIndent);
        if (!follows) continue;
        ++inside;
        if (double(before.length) >= wrappedLineShare * double(shape.wrapWidth)) ++nearFull;
    }
    if (inside == 0) return false;
    // Where neither empty lines nor indents part paragraphs, the lines cannot be joined.
    if (shape.emptyLines) return double(nearFull) >= wrappedShareWithEmptyLines * double(inside);
    return shape.indents && double(nearFull) >= wrappedShareWithIndents * double(inside);
}

bool startsWithUtf16Mark(std::string_view bytes) {
    return bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                 (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF));
}

void checkUtf8(std::string_view bytes) {
    const size_t bad = firstInvalidUtf8(bytes);
    if (bad != std::string::npos)
        throw BookProblem("not UTF-8 text at byte offset " + std::to_string(bad) +
                          "; name its encoding with --from");
}

// Text formatted for a printing terminal (nroff, groff's -T utf8 without colours) shows bold
// and underlined letters by striking over them: "S\bS", "_\bx". Each such pair is the one
// character it shows, as a pager shows it; a backspace with nothing before it on its line is
// left for the encoder to remove.
std::string withoutOverstrikes(std::string_view text) {
    const auto characterEnd = [&](size_t at) {
        ++at;
        while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const bool struck = text[at] == '\b' && !out.empty() && out.back() != '\n' &&
                            out.back() != '\r' && at + 1 < text.size() && text[at + 1] != '\n' &&
                            text[at + 1] != '\r' && text[at + 1] != '\b';
        if (!struck) {
            out += text[at++];
            continue;
        }
        size_t start = out.size() - 1;
        while (start > 0 && (uint8_t(out[start]) & 0xC0) == 0x80)
            --start;
        const size_t end = characterEnd(at + 1);
        const std::string_view over = text.substr(at + 1, end - at - 1);
        if (over != "_") out.replace(start, std::string::npos, over);
        at = end;
    }
    return out;
}

} // namespace

std::string plainTextAsUtf8(const std::string& bytes, const std::string& encoding) {
    std::string text;
    if (!encoding.empty()) {
        text = namedEncodingToUtf8(bytes, encoding);
    } else if (startsWithUtf16Mark(bytes)) {
        text = utf16ToUtf8(bytes, true, "UTF-16"); // the mark tells the byte order
    } else {
        checkUtf8(bytes);
        text = bytes;
    }
    text.erase(0, byteOrderMarkLength(text));
    if (text.find('\0') != std::string::npos)
        throw BookProblem("not a text: it holds NUL characters");
    return text;
}

namespace {

// A line broken inside a word at the wrap: it ends in a letter and the hyphen that groff
// writes at such a break (and for every hyphen of its text, U+2010) or a soft hyphen, and the
// next line goes on with a small letter, as "discus\u2010" and "sion" do. The two halves are
// joined without a blank.
bool brokenInsideWord(std::string_view before, std::string_view next) {
    std::string_view hyphen;
    for (const std::string_view mark : {std::string_view("\u2010"), std::string_view("\u00AD")})
        if (before.size() > mark.size() && before.substr(before.size() - mark.size()) == mark)
            hyphen = mark;
    if (hyphen.empty()) return false;
    const auto letterBefore = uint8_t(before[before.size() - hyphen.size() - 1]);
    if (!std::isalpha(letterBefore) && letterBefore < 0x80) return false;
    size_t at = 0;
    const char32_t c = next.empty() ? 0 : nextCharacter(next, at);
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) ||
           (c >= 0x0430 && c <= 0x045F);
}

void gatherParagraphs(std::string_view text, bool keepLines, ParagraphBuilder& builder) {
    LineCursor cursor(text);
    Line line, before{};
    if (keepLines) {
        while (cursor.next(line)) {
            if (line.empty())
                builder.emptyLine();
            else
                builder.text(line.text.data() + line.indentBytes,
                             line.text.size() - line.indentBytes);
            builder.end();
        }
        return;
    }
    const TextShape shape = shapeOf(text);
    const bool wrapped = isHardWrapped(text, shape);
    ParagraphIndents paragraph;
    for (bool first = true; cursor.next(line); first = false, before = line) {
        bool joins = wrapped && !first && !line.empty();
        if (joins && shape.emptyLines) {
            // The line before was broken where the wrap width left no room for this line's
            // first word, near enough; short lines (verse, a listing) stay lines.
            joins = paragraph.follows(before, line,
                                      double(before.length + 1 + line.firstWord) >=
                                          wrappedReach * double(shape.wrapWidth));
        } else if (joins) {
            joins = !startsParagraph(line, shape.leastIndent);
        }
        if (!joins) builder.end();
        // The indent goes: blanks would collapse anyway, no-break spaces would stay.
        const std::string_view words = line.text.substr(line.indentBytes);
        if (!joins || !brokenInsideWord(before.text, words)) builder.blank();
        builder.text(words.data(), words.size());
    }
    builder.end();
}

} // namespace

BookText readPlainText(const std::string& bytes, const PlainTextOptions& options) {
    // UTF-8 is read where it lies; any other encoding is converted first.
    std::string converted;
    std::string_view text = bytes;
    std::string encoding = options.encoding;
    BookText book;
    if (encoding.empty() && !startsWithUtf16Mark(bytes)) {
        // Not UTF-8: the encoding found from the letters, read as --from reads it.
        const size_t bad = firstInvalidUtf8(bytes);
        if (bad != std::string::npos) {
            encoding = encodingFromText(bytes, bad);
            book.encodingFound = encoding;
            book.notices.push_back("read as " + encoding + ", found from the text");
        }
    }
    if (!encoding.empty() || startsWithUtf16Mark(bytes)) {
        converted = plainTextAsUtf8(bytes, encoding);
        text = converted;
    }
    text.remove_prefix(byteOrderMarkLength(text));
    if (text.find('\0') != std::string_view::npos)
        throw BookProblem("not a text: it holds NUL characters");
    if (text.find('\b') != std::string_view::npos) {
        converted = withoutOverstrikes(text);
        text = converted;
    }
    ParagraphBuilder builder(book);
    gatherParagraphs(text, options.keepLines, builder);
    // A text that ends in empty lines leaves one behind; it shows nothing.
    if (!book.paragraphs.empty() && book.paragraphs.back().text.empty()) book.paragraphs.pop_back();
    return book;
}
