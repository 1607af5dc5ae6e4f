#include "book_text/hyphenation.h"

#include "book_text/book_text.h"
#include "book_text/utf8.h"
#include "common/file_names.h"

#include <cstdio>
#include <cstdlib>
#include <hyphen.h>

namespace {

bool isCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489);
}

// Letters of the alphabetic scripts that have hyphenation patterns: Latin, Greek, Cyrillic.
bool isLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    if (c >= 0x0386 && c <= 0x03FF) return c != 0x0387;
    if (c >= 0x0400 && c <= 0x052F) return c < 0x0482 || c > 0x0489;
    return c >= 0x1E00 && c <= 0x1EFF;
}

bool isApostrophe(char32_t c) {
    return c == '\'' || c == 0x2019 || c == 0x02BC;
}

bool isDigit(char32_t c) {
    return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 ||
           (c >= 0x2070 && c <= 0x2089) || (c >= 0x0660 && c <= 0x0669);
}

// Characters of links, mail addresses, code and formulas, never of a word in running text.
bool isTechnical(char32_t c) {
    return c == '/' || c == '\\' || c == '@' || c == '_' || c == '=' || c == '<' || c == '>' ||
           c == '#' || c == '&' || c == '%' || c == '~' || c == '|' || c == '{' || c == '}' ||
           c == '+' || c == '*' || c == '^' || c == '$';
}

bool even(char32_t c) {
    return c % 2 == 0;
}

// The lowercase letter, for the scripts isLetter knows; any other character as it is.
char32_t lowercase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) return even(c) ? c + 1 : c;
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return even(c) ? c : c + 1;
    if (c == 0x0178) return 0xFF;
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 32;
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return c + 37;
    if (c == 0x038C) return 0x03CC;
    if (c == 0x038E || c == 0x038F) return c + 63;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if (c >= 0x0400 && c <= 0x040F) return c + 80;
    if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
        (c >= 0x04D0 && c <= 0x052F) || (c >= 0x1E00 && c <= 0x1EFF))
        return even(c) ? c + 1 : c;
    if (c >= 0x04C1 && c <= 0x04CE) return even(c) ? c : c + 1;
    if (c == 0x04C0) return 0x04CF;
    return c;
}

bool isUppercase(char32_t c) {
    return lowercase(c) != c;
}

bool holds(const CodePageMap& map, char32_t c) {
    for (const char32_t mapped : map.characterOf)
        if (mapped == c) return true;
    return false;
}

// The one-letter words after which a line must not break, lowercase, by language.
struct TiedWords {
    const char* language;
    const char32_t* words;
};

const TiedWords tiedWords[] = {
    {"ru", U"авиксоуя"}, {"uk", U"авзійкоуя"},    {"be", U"азіўуоя"},
    {"bg", U"авиксоуя"}, {"sr", U"аиуоскaiuosk"}, {"mk", U"аивсоуек"},
};

std::string primaryLanguage(const std::string& tag) {
    return tag.substr(0, tag.find('-'));
}

// A token that is one letter of the list, after opening brackets or quotes: "в", "(и", "«А".
bool isTiedWord(std::string_view token, const char32_t* words) {
    size_t at = 0;
    char32_t c = 0;
    while (at < token.size()) {
        c = nextCharacter(token, at);
        if (c != '(' && c != '[' && c != '"' && c != '\'' && c != 0xAB && c != 0x201E &&
            c != 0x201C && c != 0x2018)
            break;
    }
    if (at != token.size()) return false;
    const char32_t lower = lowercase(c);
    for (const char32_t* w = words; *w != 0; ++w)
        if (*w == lower) return true;
    return false;
}

// A dash standing alone between blanks: "—", "–", or "-" written for one.
bool isLoneDash(std::string_view token) {
    return token == "\u2014" || token == "\u2013" || token == "-";
}

} // namespace

std::string codePageLanguage(const CodePageMap& map) {
    if (holds(map, U'я')) {
        const bool ukrainian = holds(map, U'ґ') && holds(map, U'ї') && !holds(map, U'ў');
        return ukrainian ? "uk" : "ru";
    }
    if (holds(map, U'α')) return "el";
    if (holds(map, U'ł')) return "pl";
    if (holds(map, U'ğ')) return "tr";
    if (holds(map, U'ė')) return "lt";
    if (holds(map, U'ư')) return "vi";
    if (holds(map, U'é') || holds(map, U'ä')) return "en";
    return "";
}

std::string hyphenationLanguage(const HyphenationChoice& choice, const std::string& bookLanguage,
                                const CodePageMap& map) {
    if (!choice.language.empty()) return languageTag(choice.language);
    if (!bookLanguage.empty()) return bookLanguage;
    return codePageLanguage(map);
}

namespace {

bool fileExists(const std::string& path) {
    FILE* file = openFile(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::string uppercase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The region of a language for which Debian's files are named, where it is not the
// language's own letters in capitals.
const char* defaultRegion(const std::string& language) {
    static const struct {
        const char* language;
        const char* region;
    } regions[] = {{"en", "US"}, {"uk", "UA"}, {"el", "GR"}, {"cs", "CZ"}, {"da", "DK"},
                   {"sv", "SE"}, {"sl", "SI"}, {"be", "BY"}, {"et", "EE"}, {"ca", "ES"},
                   {"sr", "RS"}, {"af", "ZA"}, {"zu", "ZA"}, {"ga", "IE"}, {"nb", "NO"}};
    for (const auto& entry : regions)
        if (language == entry.language) return entry.region;
    return nullptr;
}

} // namespace

std::string patternFileFor(const std::string& folder, const std::string& language) {
    std::vector<std::string> subtags;
    for (size_t start = 0; start <= language.size();) {
        size_t end = language.find('-', start);
        if (end == std::string::npos) end = language.size();
        subtags.push_back(language.substr(start, end - start));
        start = end + 1;
    }
    const std::string& primary = subtags[0];
    if (primary.size() < 2 || primary.size() > 3) return "";
    std::string region;
    for (size_t i = 1; i < subtags.size() && region.empty(); ++i)
        if (subtags[i].size() == 2 ||
            (subtags[i].size() == 3 && subtags[i][0] >= '0' && subtags[i][0] <= '9'))
            region = uppercase(subtags[i]);
    std::vector<std::string> names;
    if (!region.empty()) names.push_back(primary + "_" + region);
    if (const char* usual = defaultRegion(primary)) names.push_back(primary + "_" + usual);
    names.push_back(primary + "_" + uppercase(primary));
    names.push_back(primary);
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    for (const std::string& name : names) {
        const std::string path = folder + separator + "hyph_" + name + ".dic";
        if (fileExists(path)) return path;
    }
    return "";
}

bool HyphenationPatterns::load(const std::string& path, std::string& problem) {
    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        problem = path + ": cannot read it";
        return false;
    }
    dict_ = hnj_hyphen_load_file(file);
    std::fclose(file);
    if (dict_ == nullptr) {
        problem = path + ": no hyphenation patterns";
        return false;
    }
    utf8_ = dict_->utf8 != 0;
    if (utf8_) return true;
    CodePageMap map;
    const std::string encoding(dict_->cset);
    problem = encoding.empty() ? "no encoding named on its first line"
                               : mapCodePage(encoding.c_str(), map);
    if (!problem.empty()) {
        problem = path + ": " + problem;
        return false;
    }
    byteOf_.assign(0x10000, 0);
    for (int b = 255; b >= firstCellCode; --b) {
        const char32_t c = map.characterOf[b - firstCellCode];
        if (c != 0 && c < 0x10000) byteOf_[c] = uint8_t(b);
    }
    return true;
}

HyphenationPatterns::~HyphenationPatterns() {
    if (dict_ != nullptr) hnj_hyphen_free(dict_);
}

uint64_t HyphenationPatterns::breaks(const std::u32string& word) {
    const auto known = known_.find(word);
    if (known != known_.end()) return known->second;
    uint64_t points = 0;
    // The last byte of each letter in the file's encoding.
    size_t ends[64];
    word_.clear();
    bool encoded = word.size() < 64;
    for (size_t i = 0; i < word.size() && encoded; ++i) {
        if (utf8_) {
            appendUtf8(word_, word[i]);
        } else if ((encoded = word[i] < 0x10000 && byteOf_[word[i]] != 0)) {
            word_ += char(byteOf_[word[i]]);
        }
        ends[i] = word_.size() - 1;
    }
    if (encoded && word.size() >= 2) {
        hyphens_.assign(word_.size() + 5, 0);
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        hnj_hyphen_hyphenate2(dict_, word_.c_str(), int(word_.size()), hyphens_.data(), nullptr,
                              &rep, &pos, &cut);
        for (size_t i = 0; i + 1 < word.size(); ++i) {
            // A point that changes the letters around it (a non-standard break) cannot be
            // written as a soft hyphen; nor is a word broken at an apostrophe.
            const size_t at = ends[i];
            if ((hyphens_[at] & 1) != 0 && (rep == nullptr || rep[at] == nullptr) &&
                !isApostrophe(word[i]) && !isApostrophe(word[i + 1]))
                points |= uint64_t(1) << i;
        }
        if (rep != nullptr) {
            for (size_t i = 0; i < word_.size(); ++i)
                std::free(rep[i]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cut);
    }
    known_.emplace(word, points);
    return points;
}

TextHyphenation::TextHyphenation(const HyphenationChoice& choice, const std::string& bookLanguage,
                                 const CodePageMap& map, std::vector<std::string>& notices) {
    language_ = hyphenationLanguage(choice, bookLanguage, map);
    const std::string primary = primaryLanguage(language_);
    for (const TiedWords& entry : tiedWords)
        if (primary == entry.language) oneLetterWords_ = entry.words;
    tieBlanks_ = oneLetterWords_ != nullptr && holds(map, 0xA0);
    if (language_.empty()) {
        notices.push_back("hyphenation: no language to hyphenate in (the book names none and "
                          "the code page has no main one); give one with --hyphenate=LANG");
        return;
    }
    if (!holds(map, 0xAD)) {
        notices.push_back("hyphenation: the code page has no soft hyphen, so no break points "
                          "are written");
        return;
    }
    const std::string folder = patternFolder();
    patternFile_ = patternFileFor(folder, language_);
    if (patternFile_.empty()) {
        notices.push_back("hyphenation: no patterns for \"" + language_ + "\" in " + folder + " (" +
                          missingPatternsAdvice(language_) + "), so no break points are written");
        return;
    }
    patterns_ = std::make_unique<HyphenationPatterns>();
    std::string problem;
    if (!patterns_->load(patternFile_, problem)) {
        notices.push_back("hyphenation: " + problem + ", so no break points are written");
        patterns_.reset();
        return;
    }
    softHyphen_ = true;
}

TextHyphenation::~TextHyphenation() = default;

void TextHyphenation::paragraph(std::string_view text, bool heading, std::string& out) {
    out.clear();
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(start, end - start);
        if (softHyphen_ && !heading)
            word(token, out);
        else
            out.append(token);
        if (end == text.size()) break;
        start = end + 1;
        if (tieBlanks_) {
            size_t next = text.find(' ', start);
            if (next == std::string_view::npos) next = text.size();
            if (isTiedWord(token, oneLetterWords_) ||
                isLoneDash(text.substr(start, next - start))) {
                out += "\u00A0";
                ++noBreakSpaces_;
                continue;
            }
        }
        out += ' ';
    }
}

void TextHyphenation::word(std::string_view token, std::string& out) {
    // The characters and where each ends in the token; a token not to be broken is written
    // as it is.
    letters_.clear();
    ends_.clear();
    for (size_t at = 0; at < token.size();) {
        const char32_t c = nextCharacter(token, at);
        if (c == 0xAD || isDigit(c) || isTechnical(c)) {
            out.append(token);
            return;
        }
        if (c == '.' && at < token.size()) {
            size_t after = at;
            if (isLetter(nextCharacter(token, after))) {
                out.append(token);
                return;
            }
        }
        letters_ += c;
        ends_.push_back(at);
    }
    size_t written = 0; // bytes of the token written so far
    std::u32string segment;
    size_t segmentEnds[64];
    for (size_t i = 0; i < letters_.size();) {
        if (!isLetter(letters_[i])) {
            ++i;
            continue;
        }
        // A run of letters, with their combining marks and apostrophes between letters.
        segment.clear();
        bool capitalInside = false;
        size_t j = i;
        for (; j < letters_.size(); ++j) {
            const char32_t c = letters_[j];
            if (isCombiningMark(c)) {
                if (!segment.empty() && segment.size() <= 64)
                    segmentEnds[segment.size() - 1] = ends_[j];
                continue;
            }
            const bool apostrophe = isApostrophe(c) && j + 1 < letters_.size() &&
                                    isLetter(letters_[j + 1]) && !segment.empty();
            if (!isLetter(c) && !apostrophe) break;
            if (j > i && isUppercase(c)) capitalInside = true;
            if (segment.size() < 64) segmentEnds[segment.size()] = ends_[j];
            segment += apostrophe ? U'\'' : lowercase(c);
        }
        i = j;
        if (capitalInside || segment.size() >= 64) continue;
        const uint64_t points = patterns_->breaks(segment);
        for (size_t k = 0; k + 1 < segment.size(); ++k) {
            if ((points >> k & 1) == 0) continue;
            out.append(token.substr(written, segmentEnds[k] - written));
            out += "\u00AD";
            written = segmentEnds[k];
            ++softHyphens_;
        }
    }
    out.append(token.substr(written));
}

std::string TextHyphenation::summary() const {
    std::string line =
        "hyphenation: " + (language_.empty() ? std::string("no language") : language_);
    if (!patternFile_.empty()) line += " from " + patternFile_;
    line += ", " + std::to_string(softHyphens_) +
            (softHyphens_ == 1 ? " soft hyphen, " : " soft hyphens, ") +
            std::to_string(noBreakSpaces_) +
            (noBreakSpaces_ == 1 ? " no-break space" : " no-break spaces");
    return line;
}
