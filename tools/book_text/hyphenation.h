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
// "_", or a full stop or colon before a letter: example.com, Acquire::http), an abbreviation in
// capitals or a word with capitals inside, a word longer than 63 letters, and a word that already
// holds soft hyphens of the book's own (which are kept, wherever the code page has a soft hyphen).
// A compound is broken in each of its parts. The words are taken as they are written in the code
// page, after any replacements.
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

// What a run has worked out for strings of bytes (a book's words come again and again), each
// with a number and bytes of its own: a table of open addressing, keys and values in one
// buffer (a hash map of nodes spends most of a run on its cache misses), up to a bound that
// keeps a book of nothing but distinct words within memory.
class KeptBytes {
  public:
    struct Found {
        std::string_view bytes;
        uint32_t number;
    };
    static uint64_t hashOf(std::string_view key); // never 0
    // False when the key is not kept.
    bool find(std::string_view key, uint64_t hash, Found& found) const;
    // Keeps the key unless the table is full.
    void keep(std::string_view key, uint64_t hash, std::string_view bytes, uint32_t number);

  private:
    // Sixteen bytes, so that more of the table stays in the cache.
    struct Slot {
        uint32_t check = 0; // the hash's high half, never 0; 0: a free slot
        uint32_t number = 0;
        uint32_t key = 0; // where the key starts in bytes_, its value right after it
        uint16_t keyLength = 0, valueLength = 0;
    };
    static uint32_t checkOf(uint64_t hash) { return uint32_t(hash >> 32) | 1; }
    std::vector<Slot> slots_;
    std::string bytes_;
    size_t count_ = 0;
};

// The patterns of one file, read once; each word's break points are kept once found, since a
// book uses its words many times.
class HyphenationPatterns {
  public:
    // Reads the file; false with `problem` set when it cannot.
    bool load(const std::string& path, std::string& problem);
    ~HyphenationPatterns();
    // A lowercase letter (or the apostrophe) in the file's encoding; false when it has none.
    bool encode(char32_t letter, std::string& out) const;
    // The break points of a word of lowercase letters in the file's encoding, `letters` of
    // them (at most 63): bit i set when the word may break after its letter i, never beside
    // an apostrophe (bit i of `apostrophes` set for one).
    uint64_t breaks(std::string_view word, size_t letters, uint64_t apostrophes);
    // The fewest letters a word with a point has: the file's minimums at either end.
    size_t shortestBroken() const { return shortestBroken_; }

  private:
    _HyphenDict* dict_ = nullptr;
    bool utf8_ = false;
    size_t shortestBroken_ = 4;
    // For a single-byte file: the byte of each character below 0x10000.
    std::vector<uint8_t> byteOf_;
    KeptBytes known_; // by the word in the file's encoding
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
    // The book's own soft hyphens are written, not removed: the code page has a soft hyphen.
    bool keepsSoftHyphens() const { return softHyphenByte_ != 0; }
    // Break points are written: there are patterns too.
    bool writesBreakPoints() const { return softHyphen_; }
    // A paragraph as the code page's bytes (single blanks between words), with the code
    // page's soft hyphen at the break points and its no-break space where a line must not
    // break, into `out`.
    void paragraph(std::string_view text, bool heading, std::string& out);
    // A line for standard error on what was written.
    std::string summary() const;
    const std::string& language() const { return language_; }

  private:
    void word(std::string_view token, std::string& out);
    void breakWord(std::string_view token, std::string& out);
    bool isTiedWord(std::string_view token) const;
    bool isLoneDash(std::string_view token) const;

    // The character of each byte of the code page (0 for none), and the bytes of its soft
    // hyphen and no-break space (0 where it has none).
    char32_t characterOf_[256] = {};
    char softHyphenByte_ = 0, noBreakSpaceByte_ = 0;

    KeptBytes tokens_; // text between blanks: as written, and its soft hyphens

    std::string language_;
    std::string patternFile_;
    std::shared_ptr<HyphenationPatterns> patterns_;
    bool softHyphen_ = false; // the code page has one and there are patterns
    bool tieBlanks_ = false;  // the language ties one-letter words and dashes
    const char32_t* oneLetterWords_ = nullptr;
    size_t softHyphens_ = 0, noBreakSpaces_ = 0;
    // Each byte's kind, and its lowercase letter in the pattern file's encoding (length 0
    // where the file has none), once there are patterns.
    enum : uint8_t {
        letterByte = 1,
        capitalByte = 2,
        apostropheByte = 4,
        markByte = 8,
        unbrokenByte = 16, // a digit, a sign of code, the book's own soft hyphen
        stopByte = 32,     // a full stop or a colon, code before a letter
    };
    uint8_t kindOf_[256] = {};
    struct LetterForm {
        uint8_t length = 0;
        char bytes[4];
    };
    LetterForm formOf_[256];
    std::string word_;
};
