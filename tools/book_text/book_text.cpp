/*
 * Keeps a book's paragraphs in one string and builds them from the pieces of text a reader passes
 * on. In the store each paragraph is followed by a mark byte whose flags say heading,
 * preformatted, or followed by a gap, so an empty paragraph usually costs no byte of its own. The
 * builder gathers one paragraph at a time, folding blanks in running text and keeping them in
 * preformatted text, and end() moves it to the store. Total size is checked while text comes in.
 * Small helpers for language tags and note marks close the file.
 */
#include "book_text/book_text.h"

#include "book_text/utf8.h"

#include <algorithm>

// A start at the end of the text gives an iterator with nothing under it, which must not be
// dereferenced: there is no mark byte to read there.
Paragraphs::const_iterator::const_iterator(const std::string& text, size_t start)
    : text_(&text), start_(start), end_(start) {
    while (end_ < text.size() && !isEnd(text[end_]))
        ++end_;
}

// The paragraph is a view into the store's string, so it goes stale when paragraphs are added or
// removed.
Paragraph Paragraphs::const_iterator::operator*() const {
    if (gap_) return {};
    const auto mark = uint8_t((*text_)[end_]);
    return {std::string_view(*text_).substr(start_, end_ - start_), (mark & headingFlag) != 0,
            (mark & preformattedFlag) != 0};
}

// A mark with the gap flag is visited twice: first for its paragraph, then, with gap_ set and the
// position unchanged, as an empty one. The next step clears gap_ and moves past the mark. With
// "ab" at 0 and its mark at 2, the following paragraph starts at 3.
Paragraphs::const_iterator& Paragraphs::const_iterator::operator++() {
    if (!gap_ && (uint8_t((*text_)[end_]) & gapAfterFlag) != 0) {
        gap_ = true;
        return *this;
    }
    gap_ = false;
    start_ = end_ = end_ + 1;
    while (end_ < text_->size() && !isEnd((*text_)[end_]))
        ++end_;
    return *this;
}

void Paragraphs::push_back(const Paragraph& paragraph) {
    const bool plain = !paragraph.heading && !paragraph.preformatted;
    // An empty plain paragraph becomes a flag on the mark before it. It needs a record of its own
    // when it comes first or when that mark already has its gap, as one flag cannot count two.
    // lastStart_ stays put, since the last record is still the same.
    if (paragraph.text.empty() && plain && !text_.empty() &&
        (uint8_t(text_.back()) & gapAfterFlag) == 0) {
        text_.back() = char(uint8_t(text_.back()) | gapAfterFlag);
        ++count_;
        return;
    }
    lastStart_ = text_.size();
    std::string_view text = paragraph.text;
    // A byte that looks like a mark would split the paragraph in two when read back, so each one
    // is stored as U+FFFD.
    for (auto bad = std::find_if(text.begin(), text.end(), isEnd); bad != text.end();
         bad = std::find_if(text.begin(), text.end(), isEnd)) {
        text_.append(text.begin(), bad);
        text_ += "\xEF\xBF\xBD";
        text.remove_prefix(size_t(bad - text.begin()) + 1);
    }
    text_.append(text);
    text_ += char(endMark | (paragraph.heading ? headingFlag : 0) |
                  (paragraph.preformatted ? preformattedFlag : 0));
    ++count_;
}

void Paragraphs::pop_back() {
    if (count_ == 0) return;
    --count_;
    // Undoes push_back in reverse: a gap was added after its paragraph, so it goes first and the
    // paragraph itself stays.
    if ((uint8_t(text_.back()) & gapAfterFlag) != 0) {
        text_.back() = char(uint8_t(text_.back()) & ~gapAfterFlag);
        return;
    }
    text_.resize(lastStart_);
    // The start of the record now last is found by walking back from its mark to the mark before
    // it. For "ab" and "cd" with their marks, removing "cd" leaves 3 bytes; the walk begins at 2
    // and ends at 0.
    lastStart_ = text_.empty() ? 0 : text_.size() - 1;
    while (lastStart_ > 0 && !isEnd(text_[lastStart_ - 1]))
        --lastStart_;
}

Paragraph Paragraphs::back() const {
    if (count_ == 0) return {};
    const auto mark = uint8_t(text_.back());
    if ((mark & gapAfterFlag) != 0) return {};
    return {std::string_view(text_).substr(lastStart_, text_.size() - 1 - lastStart_),
            (mark & headingFlag) != 0, (mark & preformattedFlag) != 0};
}

void ParagraphBuilder::checkBound() const {
    if (total_ + current_.size() > maxBookTextBytes)
        throw BookProblem("the text grows beyond " + std::to_string(maxBookTextBytes >> 20) +
                          " MiB");
}

// The prefix waits for the first character of a paragraph, so an element without text does not
// leave a lone prefix behind. It is used once. The column counts it too, for the tab stops: "1."
// with its space ends at column 3.
void ParagraphBuilder::takePrefix() {
    if (prefix_.empty()) return;
    current_ = prefix_ + ' ';
    prefix_.clear();
    column_ = countCharacters(current_);
}

namespace {

// The text with each byte that is no part of well-formed UTF-8 as U+FFFD (the HTML parser lets
// such bytes through from a document that is not in the encoding it says).
std::string wellFormed(std::string_view text) {
    std::string out;
    // Each round drops one bad byte and checks the rest afresh, so two bad bytes in a row give two
    // U+FFFD.
    for (size_t bad = firstInvalidUtf8(text); bad != std::string_view::npos;
         bad = firstInvalidUtf8(text)) {
        out.append(text.substr(0, bad));
        out += "\xEF\xBF\xBD";
        text.remove_prefix(bad + 1);
    }
    out.append(text);
    return out;
}

} // namespace

void ParagraphBuilder::startWith(const std::string& prefix) {
    prefix_ = wellFormed(prefix);
}

void ParagraphBuilder::text(const char* utf8, size_t length) {
    // The repaired text is well-formed, so the call to itself goes one level deep. Each piece is
    // checked alone, so while checkUtf8_ is set a character must not be split between two calls.
    if (checkUtf8_ && firstInvalidUtf8(std::string_view(utf8, length)) != std::string_view::npos) {
        const std::string fixed = wellFormed(std::string_view(utf8, length));
        text(fixed.data(), fixed.size());
        return;
    }
    if (preformatted_) end();
    for (size_t i = 0; i < length; ++i) {
        const char c = utf8[i];
        if (isSpaceByte(c)) {
            blank();
            continue;
        }
        // A blank before the first character is forgotten. Later ones become a single space,
        // written only when another character follows, so a paragraph never ends in one.
        if (current_.empty()) {
            takePrefix();
            blankPending_ = false;
        }
        if (blankPending_) current_ += ' ';
        blankPending_ = false;
        current_ += c;
        // The bound holds while the paragraph grows, not only once it is whole.
        if ((current_.size() & 0xFFFFF) == 0) checkBound();
    }
    checkBound();
}

void ParagraphBuilder::preformatted(const char* utf8, size_t length) {
    if (checkUtf8_ && firstInvalidUtf8(std::string_view(utf8, length)) != std::string_view::npos) {
        const std::string fixed = wellFormed(std::string_view(utf8, length));
        preformatted(fixed.data(), fixed.size());
        return;
    }
    // Running text gathered so far becomes a paragraph of its own before the preformatted lines
    // begin.
    if (!preformatted_) end();
    preformatted_ = true;
    for (size_t i = 0; i < length; ++i) {
        const char c = utf8[i];
        if (c == '\n') {
            while (!current_.empty() && current_.back() == ' ')
                current_.pop_back();
            // Each line is a paragraph. A line of nothing but spaces becomes a gap, and emptyLine
            // folds several such lines into one.
            if (current_.empty())
                emptyLine();
            else
                end();
            // Both calls above go through end(), which clears the flag, but the block goes on.
            preformatted_ = true;
            continue;
        }
        // Dropped so that CR LF ends a line just as LF does.
        if (c == '\r') continue;
        if (current_.empty()) takePrefix();
        if (c == '\t') {
            // Writes at least one space and stops at the next multiple of 8: from column 3 that is
            // 5 spaces, from column 8 another 8.
            do {
                current_ += ' ';
            } while (++column_ % 8 != 0);
            continue;
        }
        if (c == '\f' || c == '\v') continue;
        current_ += c;
        if ((current_.size() & 0xFFFFF) == 0) checkBound();
        // UTF-8 continuation bytes do not move the column, so a two-byte letter counts as one.
        if ((uint8_t(c) & 0xC0) != 0x80) ++column_;
    }
    checkBound();
}

namespace {

// Only no-break, thin and other wide or zero-width spaces: a spacer such as <p>&nbsp;</p>.
bool showsNothing(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const char32_t c = nextCharacter(text, at);
        if (c != 0x20 && c != 0xA0 && !(c >= 0x2000 && c <= 0x200B) && c != 0x202F && c != 0x205F &&
            c != 0x3000 && c != 0xFEFF)
            return false;
    }
    return true;
}

} // namespace

void ParagraphBuilder::end() {
    blankPending_ = false;
    // Remembered before the reset, because the stored paragraph still needs it. The reset happens
    // even when there is nothing to store.
    const bool preformatted = preformatted_;
    preformatted_ = false;
    column_ = 0;
    if (preformatted)
        while (!current_.empty() && current_.back() == ' ')
            current_.pop_back();
    if (current_.empty()) return;
    if (showsNothing(current_)) {
        // Must be cleared before emptyLine, which calls end() again; with text still here the two
        // would call each other without end.
        current_.clear();
        emptyLine();
        return;
    }
    total_ += current_.size();
    book_.paragraphs.push_back({current_, heading_, preformatted});
    current_.clear();
}

void ParagraphBuilder::beginHeading() {
    // Also ends the paragraph in progress, and so has to come before heading_ is set, or that
    // paragraph would be stored as a heading. endHeading keeps the opposite order for the same
    // reason.
    emptyLine();
    heading_ = true;
}

void ParagraphBuilder::endHeading() {
    end();
    heading_ = false;
}

void ParagraphBuilder::emptyLine() {
    end();
    // No gap at the start of a book and no second one after another.
    if (book_.paragraphs.empty() || book_.paragraphs.back().text.empty()) return;
    book_.paragraphs.push_back({});
}

// " en_GB " becomes "en-gb". A tag that is too long, or has any character besides ASCII letters,
// digits, hyphens and underscores, gives an empty string, the same as no language declared.
std::string languageTag(std::string_view declared) {
    while (!declared.empty() && isSpaceByte(declared.front()))
        declared.remove_prefix(1);
    while (!declared.empty() && isSpaceByte(declared.back()))
        declared.remove_suffix(1);
    constexpr size_t longestTag = 35;
    if (declared.size() > longestTag) return "";
    std::string tag;
    for (const char c : declared) {
        if (c >= 'A' && c <= 'Z')
            tag += char(c - 'A' + 'a');
        else if (c == '_' || c == '-')
            tag += '-';
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            tag += c;
        else
            return "";
    }
    return tag;
}

std::string bracketed(const std::string& label) {
    std::string mark;
    mark.reserve(label.size() + 2);
    mark += '[';
    mark += label;
    mark += ']';
    return mark;
}

// Takes off one matching pair only: "[12]" gives "12", "[[1]]" gives "[1]", and "[1)" stays whole.
// The size check keeps front() and back() from being called on an empty string.
std::string markLabel(std::string text) {
    if (text.size() >= 2 && ((text.front() == '[' && text.back() == ']') ||
                             (text.front() == '(' && text.back() == ')') ||
                             (text.front() == '{' && text.back() == '}')))
        text = text.substr(1, text.size() - 2);
    return text;
}
