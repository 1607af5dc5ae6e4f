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
// small multiple of its size: all of them in one buffer, each paragraph's text followed by one
// byte that ends it and tells its kind. An empty line after a paragraph costs no byte of its
// own but a mark in that byte.
class Paragraphs {
  public:
    class const_iterator {
      public:
        Paragraph operator*() const;
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const {
            return start_ == other.start_ && gap_ == other.gap_;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

      private:
        friend class Paragraphs;
        const_iterator(const std::string& text, size_t start);
        const std::string* text_;
        size_t start_;     // where the paragraph's text starts
        size_t end_;       // where its end byte is
        bool gap_ = false; // at the empty line after it
    };

    // Copies the paragraph's text in (from anywhere but these paragraphs). The text is UTF-8:
    // bytes that UTF-8 never has (0xF8 to 0xFF, the end bytes here) become U+FFFD.
    void push_back(const Paragraph& paragraph);
    void pop_back();
    Paragraph back() const;
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; } // empty lines included
    // The bytes of all the paragraphs' text, and one more for each that is no empty line.
    size_t bytes() const { return text_.size(); }
    const_iterator begin() const { return {text_, 0}; }
    const_iterator end() const { return {text_, text_.size()}; }

  private:
    static constexpr uint8_t endMark = 0xF8, headingFlag = 1, preformattedFlag = 2,
                             gapAfterFlag = 4;
    static bool isEnd(char c) { return uint8_t(c) >= endMark; }

    std::string text_;
    size_t lastStart_ = 0; // where the last paragraph's text starts, when there is one
    size_t count_ = 0;
};

struct BookText {
    Paragraphs paragraphs;
    // What a reader tells besides the text, a line each for standard error: pages read as HTML
    // since they were no well-formed XML, an encoding the byte order mark decided, ...
    std::vector<std::string> notices;
    // Notes moved behind their chapter or to the end of the book.
    size_t notesMoved = 0;
    // The language the book declares, as a tag: lowercased, '_' as '-' ("ru", "en-gb");
    // empty when it declares none.
    std::string language;
    // The encoding found from the text (ConvertedBook::encodingFound).
    std::string encodingFound;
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
    // The book the paragraphs go into.
    const BookText& book() const { return book_; }
    // How much text it has taken so far, in bytes: grows whenever anything is written.
    size_t gathered() const { return total_ + current_.size(); }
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

// A declared language as BookText keeps it: blanks around it dropped, lowercased, '_' as '-';
// empty when what is declared is no tag (anything but letters, digits and '-', or longer than
// a tag gets).
std::string languageTag(std::string_view declared);

// A note's mark as the text shows it: "[1]" for the label "1".
std::string bracketed(const std::string& label);
// A mark without its brackets: "[1]", "(1)" and "{1}" are "1".
std::string markLabel(std::string text);
