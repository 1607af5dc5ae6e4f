// The text of a book as the readers gather it: paragraphs of UTF-8, each a run of words with
// single blanks between them, some of them headings, and empty lines where the book has a
// visible gap: before a heading, between chapters, where the book has one. The code page output
// turns it into the converter's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One paragraph as the book gives it; its text lies in the book's paragraphs and lasts as
// long as they do unchanged.
struct Paragraph {
    std::string_view text; // UTF-8; empty for an empty line
    bool heading = false;
    // A line of preformatted text (a listing, a table drawn in characters): its blanks are
    // kept as they are, leading ones and runs of them included.
    bool preformatted = false;
};

// The paragraphs of a book, stored compactly so that a text of millions of short lines stays a
// small multiple of its size: all their text in one buffer, and for each paragraph five bytes
// (where its text ends, and its kind). An empty line after a paragraph costs no record of its
// own but a mark on that paragraph.
class Paragraphs {
  public:
    class const_iterator {
      public:
        Paragraph operator*() const { return of_->at(record_, gap_); }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const {
            return record_ == other.record_ && gap_ == other.gap_;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

      private:
        friend class Paragraphs;
        const_iterator(const Paragraphs* of, size_t record, bool gap)
            : of_(of), record_(record), gap_(gap) {}
        const Paragraphs* of_;
        size_t record_; // the paragraph's record
        bool gap_;      // the empty line after it
    };

    // Copies the paragraph's text in (which may lie anywhere but in these paragraphs).
    void push_back(const Paragraph& paragraph);
    void pop_back();
    Paragraph back() const;
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    const_iterator begin() const { return {this, 0, false}; }
    const_iterator end() const { return {this, ends_.size(), false}; }

  private:
    enum : uint8_t { headingFlag = 1, preformattedFlag = 2, gapAfterFlag = 4 };
    Paragraph at(size_t record, bool gap) const;
    size_t startOf(size_t record) const { return record == 0 ? 0 : ends_[record - 1]; }

    std::string text_;
    std::vector<uint32_t> ends_; // where each record's text ends in text_
    std::vector<uint8_t> flags_;
    size_t count_ = 0; // the paragraphs, empty lines after a record included
};

struct BookText {
    Paragraphs paragraphs;
    // What a reader tells besides the text, a line each for standard error: pages read as HTML
    // since they were no well-formed XML, an encoding the byte order mark decided, ...
    std::vector<std::string> notices;
    // Notes moved behind their chapter or to the end of the book.
    size_t notesMoved = 0;
};

// What is wrong with a book, in a few words; main puts the file name in front.
struct BookProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most UTF-8 a book may gather. A book that would hold more is refused, so that a file
// built to expand (nested entities, say) cannot take the machine's memory.
constexpr size_t maxBookTextBytes = size_t(64) << 20;

// Gathers paragraphs: text comes in pieces, blanks, tabs and line breaks inside it collapse
// into one blank, and a paragraph begins and ends without blanks. Preformatted text keeps its
// lines and blanks instead.
class ParagraphBuilder {
  public:
    explicit ParagraphBuilder(BookText& book) : book_(book) {}
    // Appends UTF-8 text to the current paragraph.
    void text(const char* utf8, size_t length);
    void text(const std::string& utf8) { text(utf8.data(), utf8.size()); }
    // Appends preformatted UTF-8: each line break ends a line, which is a paragraph of its
    // own, blanks stay (a tab as the blanks up to the next multiple of eight columns), and a
    // line of blanks only is an empty line.
    void preformatted(const char* utf8, size_t length);
    void preformatted(const std::string& utf8) { preformatted(utf8.data(), utf8.size()); }
    // Text from now on may hold bytes that are no UTF-8 (from the HTML parser, which lets them
    // through); each such byte becomes U+FFFD.
    void mayHoldBadUtf8(bool may) { checkUtf8_ = may; }
    // The next paragraph that holds anything begins with `prefix` and a blank (a note's mark).
    void startWith(const std::string& prefix);
    // Appends a blank unless the paragraph is empty or already ends in one.
    void blank() { blankPending_ = !current_.empty(); }
    // Ends the current paragraph, when it holds anything.
    void end();
    // Paragraphs ended between these two are headings, with an empty line before them.
    void beginHeading();
    void endHeading();
    // An empty line, unless the book starts here or already has one.
    void emptyLine();
    // The last paragraph ended is a heading (and nothing has come since).
    bool afterHeading() const {
        return current_.empty() && !book_.paragraphs.empty() && book_.paragraphs.back().heading;
    }

  private:
    void checkBound() const;
    void takePrefix();

    BookText& book_;
    std::string current_;
    std::string prefix_;
    bool blankPending_ = false;
    bool heading_ = false;
    bool preformatted_ = false; // the current paragraph is a preformatted line
    bool checkUtf8_ = false;
    size_t column_ = 0; // in the current preformatted line, in characters
    size_t total_ = 0;
};
