// Hyphenation of a book's text: where the words may break, written as the code page's soft
// hyphen, and the blanks a line must not break at, as its no-break space.
//
// The break points come from libhyphen with the pattern files of one language (Debian's
// hyphen-* packages in /usr/share/hyphen; on Windows the folder "hyphen" beside the program),
// each file read in the encoding its first line names. The language is the one asked for, else
// the one the book declares, else the main language of the output code page. Every word of two
// parts or more gets its points, within the file's LEFTHYPHENMIN and RIGHTHYPHENMIN (2 and 2
// where it names none), except where a typesetter would not break: a preformatted line, a
// heading, a word that holds a digit, a link or a mail address (anything with "/", "\", "@",
// "_", or a full stop between letters), an abbreviation in capitals or a word with capitals
// inside, a word longer than 63 letters, and a word that already holds soft hyphens of the
// book's own (which are kept). A compound is broken in each of its parts.
//
// In Russian, Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian the blank after a
// one-letter word (в, и, с, к, ...) and the blank before a dash standing alone (" — ", " – ")
// become the code page's no-break space.
#pragma once

#include "common/code_page.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What convertBook is asked to do about hyphenation.
struct HyphenationChoice {
    bool enabled = false;
    // The language's tag ("ru", "en-gb"); empty: the book's, else the code page's main
    // language.
    std::string language;
};

// The main language of a code page, told by the letters it holds: Russian for the Cyrillic
// ones (Ukrainian for those with Ukrainian letters but no Belarusian ў), English for Western
// European ones, Polish for Central European ones, and so on; empty when there is none.
std::string codePageLanguage(const CodePageMap& map);

// The language to hyphenate in: the choice's, else the book's, else the code page's.
std::string hyphenationLanguage(const HyphenationChoice& choice, const std::string& bookLanguage,
                                const CodePageMap& map);

// The pattern file for a language tag: "en" and "en-us" hyph_en_US.dic, "en-gb"
// hyph_en_GB.dic, "de" hyph_de_DE.dic; a region the folder has no file for falls back to the
// language's own. Empty when the folder holds none.
std::string patternFileFor(const std::string& folder, const std::string& language);

// Where the pattern files are (platform side).
std::string patternFolder();
// What to say when `folder` holds no patterns for the language (platform side): the Debian
// package to install, or which languages the Windows package brings.
std::string missingPatternsAdvice(const std::string& language);

struct _HyphenDict;

// The patterns of one file, read once; each word's break points are kept once found, since a
// book uses its words many times.
class HyphenationPatterns {
  public:
    // Reads the file; false with `problem` set when it cannot.
    bool load(const std::string& path, std::string& problem);
    ~HyphenationPatterns();
    // The break points of a word of lowercase letters (at most 63): bit i set when the word
    // may break after its letter i. Letters the file's encoding lacks give none.
    uint64_t breaks(const std::u32string& lowercaseWord);

  private:
    _HyphenDict* dict_ = nullptr;
    bool utf8_ = false;
    std::vector<uint8_t>
        byteOf_; // for a single-byte file: the byte of each character below 0x10000
    std::unordered_map<std::u32string, uint64_t> known_;
    std::string word_;
    std::vector<char> hyphens_;
};

// Hyphenation as one run does it, ready for the book's paragraphs.
class TextHyphenation {
  public:
    // Sets up the run: finds the language and its patterns, and what the code page holds
    // (a soft hyphen, a no-break space). Lines to say (no soft hyphen in the code page, no
    // patterns for the language, what was done) go to `notices`, the first ones at once.
    TextHyphenation(const HyphenationChoice& choice, const std::string& bookLanguage,
                    const CodePageMap& map, std::vector<std::string>& notices);
    ~TextHyphenation();
    // The book's own soft hyphens are written, not removed.
    bool keepsSoftHyphens() const { return softHyphen_; }
    // The paragraph's UTF-8 with soft hyphens (U+00AD) at the break points and no-break
    // spaces (U+00A0) where a line must not break, into `out`.
    void paragraph(std::string_view text, bool heading, std::string& out);
    // A line for standard error on what was written.
    std::string summary() const;
    const std::string& language() const { return language_; }

  private:
    void word(std::string_view token, std::string& out);

    std::string language_;
    std::string patternFile_;
    std::unique_ptr<HyphenationPatterns> patterns_;
    bool softHyphen_ = false; // the code page has one and there are patterns
    bool tieBlanks_ = false;  // the language ties one-letter words and dashes
    const char32_t* oneLetterWords_ = nullptr;
    size_t softHyphens_ = 0, noBreakSpaces_ = 0;
    std::u32string letters_;
    std::vector<size_t> ends_;
};
