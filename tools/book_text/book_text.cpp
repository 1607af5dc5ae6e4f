#include "book_text/book_text.h"

#include "book_text/utf8.h"

void ParagraphBuilder::text(const char* utf8, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const char c = utf8[i];
        if (isSpaceByte(c)) {
            blank();
            continue;
        }
        if (blankPending_) current_ += ' ';
        blankPending_ = false;
        current_ += c;
    }
    if (total_ + current_.size() > maxBookTextBytes)
        throw BookProblem("the text grows beyond " + std::to_string(maxBookTextBytes >> 20) +
                          " MiB");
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
    if (current_.empty()) return;
    if (showsNothing(current_)) {
        current_.clear();
        emptyLine();
        return;
    }
    total_ += current_.size();
    book_.paragraphs.push_back({std::move(current_), heading_});
    current_.clear();
}

void ParagraphBuilder::beginHeading() {
    emptyLine();
    heading_ = true;
}

void ParagraphBuilder::endHeading() {
    end();
    heading_ = false;
}

void ParagraphBuilder::emptyLine() {
    end();
    if (book_.paragraphs.empty() || book_.paragraphs.back().text.empty()) return;
    book_.paragraphs.push_back({});
}
