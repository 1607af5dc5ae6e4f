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

void ParagraphBuilder::end() {
    blankPending_ = false;
    if (current_.empty()) return;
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
