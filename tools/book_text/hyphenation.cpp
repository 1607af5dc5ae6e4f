/*
 * Turns paragraphs in the code page's bytes into the same text with soft hyphens at words' break
 * points and no-break spaces where a line must hold. The TextHyphenation constructor settles the
 * language, sorts the 256 byte values into kinds and fetches the pattern file; paragraph() then
 * splits at blanks, chooses each blank, and passes tokens through word() to breakWord(), which
 * asks HyphenationPatterns::breaks() about each run of letters. Results are kept twice: finished
 * tokens for one run, since they hold that code page's bytes, and break points with the patterns,
 * which all runs of the process share. Patterns must have loaded before word() is called, and
 * softHyphen_ tells paragraph() that they have.
 */
#include "book_text/hyphenation.h"

#include "book_text/book_text.h"
#include "book_text/utf8.h"
#include "common/file_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <hyphen.h>
#include <map>

#ifdef VELTRANA_SANITIZED
// libhyphen's reader (Debian's 2.8.8) leaves four bytes of each single-byte pattern file it
// reads (Russian's, German's) unfreed after hnj_hyphen_free; the sanitizer builds' leak check
// leaves that library's own allocations out, and says nothing of it on standard error.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function and the next by their C names, hence extern "C".
    return "leak:libhyphen.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

// The second range is the Cyrillic marks, which isLetter leaves out, so that no character is both
// a letter and a mark.
bool isCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489);
}

// Letters of the alphabetic scripts that have hyphenation patterns: Latin, Greek, Cyrillic.
bool isLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // The multiplication and division signs stand in the middle of the Latin letters.
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    if (c >= 0x0386 && c <= 0x03FF) return c != 0x0387;
    if (c >= 0x0400 && c <= 0x052F) return c < 0x0482 || c > 0x0489;
    return c >= 0x1E00 && c <= 0x1EFF;
}

// The typewriter, typographic and modifier forms; the constructor gives all three the same pattern
// form, a plain apostrophe, so "l'eau" is looked up alike however it is written.
bool isApostrophe(char32_t c) {
    return c == '\'' || c == 0x2019 || c == 0x02BC;
}

// Superscript and subscript digits count too, so a word with a raised note number or a token such
// as "H₂O" is left whole.
bool isDigit(char32_t c) {
    return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 ||
           (c >= 0x2070 && c <= 0x2089) || (c >= 0x0660 && c <= 0x0669);
}

// Characters of links, mail addresses, code and formulas, never of a word in running text.
bool isTechnical(char32_t c) {
    // The hyphen is absent because it parts a compound whose halves may break, and the full stop
    // and colon because they bar breaking only before a letter (stopByte).
    return c == '/' || c == '\\' || c == '@' || c == '_' || c == '=' || c == '<' || c == '>' ||
           c == '#' || c == '&' || c == '%' || c == '~' || c == '|' || c == '{' || c == '}' ||
           c == '+' || c == '*' || c == '^' || c == '$';
}

bool even(char32_t c) {
    return c % 2 == 0;
}

// The lowercase letter, for the scripts isLetter knows; any other character as it is.
char32_t lowercase(char32_t c) {
    // Besides giving the pattern form, this decides what a capital is: the constructor marks a
    // byte as one when its lowercase differs from itself.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    // In these stretches capital and small letter alternate with the capital on the even code:
    // 0x0100 gives 0x0101, and 0x0101 stays.
    if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) return even(c) ? c + 1 : c;
    // Here the capital is on the odd code instead: 0x0139 gives 0x013A. The parity turns because
    // 0x0138 is a small letter without a capital beside it.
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
    // Another stretch with odd capitals, which is why the even ranges above stop at 0x04BF and
    // resume at 0x04D0.
    if (c >= 0x04C1 && c <= 0x04CE) return even(c) ? c : c + 1;
    if (c == 0x04C0) return 0x04CF;
    return c;
}


// A plain scan of the table, good enough because it runs a few times per book, not per character.
bool holds(const CodePageMap& map, char32_t c) {
    for (const char32_t mapped : map.characterOf)
        if (mapped == c) return true;
    return false;
}

// The one-letter words after which a line must not break, lowercase, by language.
struct TiedWords {
    const char* language;
    // Ends with a zero character, which isTiedWord relies on to stop.
    const char32_t* words;
};

// The Serbian list has the words in both scripts, Cyrillic first and then Latin. A language
// missing here gets no tied blanks at all, not even before a dash.
const TiedWords tiedWords[] = {
    {"ru", U"авиксоуя"}, {"uk", U"авзійкоуя"},    {"be", U"азіўуоя"},
    {"bg", U"авиксоуя"}, {"sr", U"аиуоскaiuosk"}, {"mk", U"аивсоуек"},
};

std::string primaryLanguage(const std::string& tag) {
    // Without a hyphen find() gives npos and the whole tag is returned: "en-gb" gives "en", "ru"
    // stays "ru".
    return tag.substr(0, tag.find('-'));
}

} // namespace

std::string codePageLanguage(const CodePageMap& map) {
    if (holds(map, U'я')) {
        // Windows-1251 holds ґ and ї but also ў, so it counts as Russian; KOI8-U has the first two
        // without ў and counts as Ukrainian.
        const bool ukrainian = holds(map, U'ґ') && holds(map, U'ї') && !holds(map, U'ў');
        return ukrainian ? "uk" : "ru";
    }
    if (holds(map, U'α')) return "el";
    if (holds(map, U'ł')) return "pl";
    if (holds(map, U'ğ')) return "tr";
    if (holds(map, U'ė')) return "lt";
    if (holds(map, U'ư')) return "vi";
    // Must stay last: Central European and Turkish pages hold é as well, and would be taken for
    // English if asked this first.
    if (holds(map, U'é') || holds(map, U'ä')) return "en";
    return "";
}

std::string hyphenationLanguage(const HyphenationChoice& choice, const std::string& bookLanguage,
                                const CodePageMap& map) {
    if (!choice.language.empty()) return languageTag(choice.language);
    if (!bookLanguage.empty()) return languageTag(bookLanguage);
    return codePageLanguage(map);
}

namespace {

// Tries to open the file rather than ask for its name, so one that cannot be read counts as absent
// and patternFileFor goes on to the next name.
bool fileExists(const std::string& path) {
    FILE* file = openFile(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::string uppercase(std::string text) {
    // Only ASCII letters change, whatever the locale, which is enough for language subtags.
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
    // A language such as "de" needs no entry, since patternFileFor also tries its own letters in
    // capitals, de_DE.
    return nullptr;
}

} // namespace

std::string patternFileFor(const std::string& folder, const std::string& language) {
    std::vector<std::string> subtags;
    // The bound includes the tag's end, so an empty tag still yields one empty subtag and
    // subtags[0] below exists.
    for (size_t start = 0; start <= language.size();) {
        size_t end = language.find('-', start);
        if (end == std::string::npos) end = language.size();
        subtags.push_back(language.substr(start, end - start));
        start = end + 1;
    }
    const std::string& primary = subtags[0];
    if (primary.size() < 2 || primary.size() > 3) return "";
    std::string region;
    // Takes the first subtag shaped like a region, two characters or three starting with a digit,
    // and passes over a script: "sr-latn-rs" gives "RS".
    for (size_t i = 1; i < subtags.size() && region.empty(); ++i)
        if (subtags[i].size() == 2 ||
            (subtags[i].size() == 3 && subtags[i][0] >= '0' && subtags[i][0] <= '9'))
            region = uppercase(subtags[i]);
    // Names go from the closest to the most general, and the first that opens wins. For "en-au":
    // en_AU, en_GB, en_US, en_EN, en. A name may come up twice, which costs only another try.
    std::vector<std::string> names;
    if (!region.empty()) names.push_back(primary + "_" + region);
    // English of the Commonwealth is British where its own file is missing (Windows' folder
    // holds only the US and GB files; Debian's also names AU and ZA for GB).
    if (primary == "en" &&
        (region == "AU" || region == "NZ" || region == "ZA" || region == "IE" || region == "IN"))
        names.push_back("en_GB");
    if (const char* usual = defaultRegion(primary)) names.push_back(primary + "_" + usual);
    names.push_back(primary + "_" + uppercase(primary));
    names.push_back(primary);
    // Follows the folder's own style, so a Windows path does not end up with mixed separators.
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    for (const std::string& name : names) {
        const std::string path = folder + separator + "hyph_" + name + ".dic";
        if (fileExists(path)) return path;
    }
    return "";
}

uint64_t KeptBytes::hashOf(std::string_view key) {
    // Eight bytes at a time, mixed by multiplying.
    uint64_t hash = 0x9E3779B97F4A7C15u ^ key.size();
    // The length is already in the seed, because the zero-filled last chunk alone could not tell
    // "a" from "a" followed by a null byte.
    size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        uint64_t chunk;
        // Copied rather than read through a pointer, since the key may start at any address. The
        // value depends on the machine's byte order, so hashes are only for use within the
        // process.
        std::memcpy(&chunk, key.data() + at, 8);
        hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 32;
    }
    uint64_t rest = 0;
    if (at < key.size()) std::memcpy(&rest, key.data() + at, key.size() - at);
    hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53u;
    hash ^= hash >> 29;
    return hash | 1;
}

bool KeptBytes::find(std::string_view key, uint64_t hash, Found& found) const {
    // No slots exist before the first keep(), and the mask below would be meaningless.
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    const uint32_t check = checkOf(hash);
    // The low bits of the hash choose the first slot and the high half is the check. The walk ends
    // because keep() leaves at least half of the slots free; the mask needs a power of two.
    for (size_t at = size_t(hash & mask); slots_[at].check != 0; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.check == check && slot.keyLength == key.size() &&
            std::memcmp(bytes_.data() + slot.key, key.data(), key.size()) == 0) {
            // The bytes point into the table's buffer and hold only until the next keep(), which
            // may move it.
            found = {std::string_view(bytes_).substr(slot.key + slot.keyLength, slot.valueLength),
                     slot.number};
            return true;
        }
    }
    return false;
}

// Does not look for the key first, so callers try find() before; a repeated key would take a
// second slot.
void KeptBytes::keep(std::string_view key, uint64_t hash, std::string_view bytes, uint32_t number) {
    constexpr size_t maxCount = size_t(1) << 18, maxBytes = size_t(16) << 20;
    // Lengths must fit their 16-bit fields, and the 16 MiB bound keeps offsets within 32 bits.
    // Past a bound the entry is silently not kept, and callers simply work it out again next time.
    if (key.size() > 0xFFFF || bytes.size() > 0xFFFF || count_ >= maxCount ||
        bytes_.size() + key.size() + bytes.size() > maxBytes)
        return;
    // Grows before the table is more than half full: 32768 slots take 16384 keys, and the next key
    // doubles them to 65536.
    if (2 * (count_ + 1) > slots_.size()) {
        // Twice the slots, each kept key in its place among them.
        std::vector<Slot> slots(std::max<size_t>(size_t(1) << 15, 2 * slots_.size()));
        const size_t mask = slots.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.check == 0) continue;
            // A slot holds only part of its hash, so the place in the larger table is worked out
            // again from the key's bytes.
            size_t at =
                size_t(hashOf(std::string_view(bytes_).substr(slot.key, slot.keyLength)) & mask);
            while (slots[at].check != 0)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
        slots_.swap(slots);
    }
    const size_t mask = slots_.size() - 1;
    size_t at = size_t(hash & mask);
    while (slots_[at].check != 0)
        at = (at + 1) & mask;
    Slot& slot = slots_[at];
    slot.check = checkOf(hash);
    slot.number = number;
    // Taken before the appends below, while the buffer's end is still where the key will start.
    slot.key = uint32_t(bytes_.size());
    slot.keyLength = uint16_t(key.size());
    slot.valueLength = uint16_t(bytes.size());
    bytes_.append(key);
    bytes_.append(bytes);
    ++count_;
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
    // As hnj_hyphen_hyphenate2 takes them: the file's, else 2 and 2.
    shortestBroken_ =
        size_t(dict_->lhmin > 0 ? dict_->lhmin : 2) + size_t(dict_->rhmin > 0 ? dict_->rhmin : 2);
    if (utf8_) return true;
    CodePageMap map;
    const std::string encoding(dict_->cset);
    problem = encoding.empty() ? "no encoding named on its first line"
                               : mapCodePage(encoding.c_str(), map);
    // The dictionary already read stays in dict_ on this path and the destructor frees it.
    if (!problem.empty()) {
        problem = path + ": " + problem;
        return false;
    }
    byteOf_.assign(0x10000, 0);
    // Runs downward so that, where several bytes stand for one character, the lowest byte is
    // written last and wins. 0 stays the mark for a character without a byte.
    for (int b = 255; b >= firstCellCode; --b) {
        const char32_t c = map.characterOf[b - firstCellCode];
        if (c != 0 && c < 0x10000) byteOf_[c] = uint8_t(b);
    }
    return true;
}

HyphenationPatterns::~HyphenationPatterns() {
    if (dict_ != nullptr) hnj_hyphen_free(dict_);
}

bool HyphenationPatterns::encode(char32_t c, std::string& out) const {
    out.clear();
    if (utf8_) {
        appendUtf8(out, c);
    } else {
        if (c >= 0x10000 || byteOf_[c] == 0) return false; // no letter of the file's
        out += char(byteOf_[c]);
    }
    return true;
}

uint64_t HyphenationPatterns::breaks(std::string_view word, size_t letters, uint64_t apostrophes) {
    // With fewer than two letters there is no place to break, and 64 or more would not fit the bit
    // mask.
    if (letters < 2 || letters >= 64) return 0;
    const uint64_t hash = KeptBytes::hashOf(word);
    KeptBytes::Found kept;
    uint64_t points = 0;
    // The apostrophes need not be part of the key: the word holds them as characters, so equal
    // words have them in equal places.
    if (known_.find(word, hash, kept)) {
        std::memcpy(&points, kept.bytes.data(), sizeof points);
        return points;
    }
    word_.assign(word); // libhyphen reads up to a null byte
    // libhyphen asks for a buffer five bytes longer than the word.
    hyphens_.assign(word_.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    // rep, pos and cut stay null unless the word meets a non-standard break; otherwise libhyphen
    // allocates them and the caller frees them.
    hnj_hyphen_hyphenate2(dict_, word_.c_str(), int(word_.size()), hyphens_.data(), nullptr, &rep,
                          &pos, &cut);
    // The points are told by letter, also for a UTF-8 file (whose bytes libhyphen counts
    // back to letters). A point that changes the letters around it (a non-standard break)
    // cannot be written as a soft hyphen; nor is a word broken at an apostrophe.
    for (size_t i = 0; i + 1 < letters; ++i) {
        // An odd value marks a break point. The mask 3 looks at letters i and i + 1: in "l'eau"
        // the apostrophe is letter 1, so apostrophes is 2, which bars points 0 and 1 and leaves
        // point 2 open.
        if ((hyphens_[i] & 1) != 0 && (rep == nullptr || rep[i] == nullptr) &&
            (apostrophes >> i & 3) == 0)
            points |= uint64_t(1) << i;
    }
    if (rep != nullptr) {
        for (size_t i = 0; i < word_.size(); ++i)
            std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    char bytes[sizeof points];
    std::memcpy(bytes, &points, sizeof points);
    // A word without points is kept too, as 0, so it is not sent to libhyphen again.
    known_.keep(word, hash, std::string_view(bytes, sizeof bytes), 0);
    return points;
}

TextHyphenation::TextHyphenation(const HyphenationChoice& choice, const std::string& bookLanguage,
                                 const CodePageMap& map, std::vector<std::string>& notices) {
    language_ = hyphenationLanguage(choice, bookLanguage, map);
    for (int b = firstCellCode; b <= 255; ++b) {
        const char32_t c = map.characterOf[b - firstCellCode];
        characterOf_[b] = c;
        // The first byte is taken where several hold the character. Bytes below firstCellCode keep
        // character 0 and so get no kind later.
        if (c == 0xAD && softHyphenByte_ == 0) softHyphenByte_ = char(b);
        if (c == 0xA0 && noBreakSpaceByte_ == 0) noBreakSpaceByte_ = char(b);
    }
    const std::string primary = primaryLanguage(language_);
    for (const TiedWords& entry : tiedWords)
        if (primary == entry.language) oneLetterWords_ = entry.words;
    // Settled before the returns below, so blanks are still tied when there is no soft hyphen or
    // no pattern file.
    tieBlanks_ = oneLetterWords_ != nullptr && noBreakSpaceByte_ != 0;
    if (language_.empty()) {
        notices.push_back("hyphenation: no language to hyphenate in (the book names none and "
                          "the code page has no main one); give one with --hyphenate=LANG");
        return;
    }
    if (softHyphenByte_ == 0) {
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
    // A file is read once a process (German's takes libhyphen a second), and its words'
    // points are kept with it.
    static std::map<std::string, std::shared_ptr<HyphenationPatterns>> loaded;
    // This makes an empty entry, filled only after a successful load. On failure it is erased, so
    // a later run tries the file again, and the reference must not be used after that.
    std::shared_ptr<HyphenationPatterns>& patterns = loaded[patternFile_];
    if (!patterns) {
        auto reading = std::make_shared<HyphenationPatterns>();
        std::string problem;
        if (!reading->load(patternFile_, problem)) {
            loaded.erase(patternFile_);
            notices.push_back("hyphenation: " + problem + ", so no break points are written");
            return;
        }
        patterns = std::move(reading);
    }
    patterns_ = patterns;
    // Set only now that patterns_ is filled, since paragraph() calls word(), which uses patterns_
    // unchecked, when this is true.
    softHyphen_ = true;
    // What each byte is, and its lowercase letter in the pattern file's encoding.
    std::string form;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = characterOf_[b];
        uint8_t kind = 0;
        if (isLetter(c)) kind |= letterByte;
        if (lowercase(c) != c) kind |= capitalByte;
        if (isApostrophe(c)) kind |= apostropheByte;
        if (isCombiningMark(c)) kind |= markByte;
        if (char(b) == softHyphenByte_ || isDigit(c) || isTechnical(c)) kind |= unbrokenByte;
        if (c == '.' || c == ':') kind |= stopByte;
        kindOf_[b] = kind;
        // Where the file's encoding lacks the letter, length stays 0 and breakWord leaves a run
        // with that letter unbroken.
        if ((kind & (letterByte | apostropheByte)) != 0 &&
            patterns_->encode((kind & apostropheByte) != 0 ? U'\'' : lowercase(c), form) &&
            form.size() <= sizeof formOf_[b].bytes) {
            formOf_[b].length = uint8_t(form.size());
            std::memcpy(formOf_[b].bytes, form.data(), form.size());
        }
    }
}

TextHyphenation::~TextHyphenation() = default;

// Needs oneLetterWords_ to be set; paragraph() asks only when tieBlanks_ is true.
bool TextHyphenation::isTiedWord(std::string_view token) const {
    // One letter of the list, after opening brackets or quotes: "в", "(и", "«А".
    size_t at = 0;
    while (at < token.size()) {
        const char32_t c = characterOf_[uint8_t(token[at])];
        if (c != '(' && c != '[' && c != '"' && c != '\'' && c != 0xAB && c != 0x201E &&
            c != 0x201C && c != 0x2018)
            break;
        ++at;
    }
    // Exactly one byte must be left: "(и" passes with at = 1, while "и,", an empty token and a
    // lone bracket do not.
    if (at + 1 != token.size()) return false;
    const char32_t lower = lowercase(characterOf_[uint8_t(token[at])]);
    for (const char32_t* w = oneLetterWords_; *w != 0; ++w)
        if (*w == lower) return true;
    return false;
}

bool TextHyphenation::isLoneDash(std::string_view token) const {
    // "—", "–", or "-" written for one.
    if (token.size() != 1) return false;
    // A dash attached to a word is part of a longer token and does not count.
    const char32_t c = characterOf_[uint8_t(token[0])];
    return c == 0x2014 || c == 0x2013 || c == '-';
}

void TextHyphenation::paragraph(std::string_view text, bool heading, std::string& out) {
    out.clear();
    // Headings get no break points, but their blanks are tied like those of other paragraphs.
    const bool breaking = softHyphen_ && !heading;
    std::string_view previous;
    // The bound includes the text's end, so a blank at the end is written too, before a last empty
    // token.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(start, end - start);
        // The blank before this token, tied or not.
        if (start > 0) {
            // The choice waits for the token after the blank, as either side can tie it. In "он —
            // и я" the blank before the dash and the one after "и" are tied, and the one after the
            // dash is not.
            if (tieBlanks_ && (isTiedWord(previous) || isLoneDash(token))) {
                out += noBreakSpaceByte_;
                ++noBreakSpaces_;
            } else {
                out += ' ';
            }
        }
        if (breaking)
            word(token, out);
        else
            out.append(token);
        previous = token;
        start = end + 1;
    }
}

void TextHyphenation::word(std::string_view token, std::string& out) {
    // Too few letters leave no room for a point within the file's minimums.
    if (token.size() < patterns_->shortestBroken()) {
        out.append(token);
        return;
    }
    const uint64_t hash = KeptBytes::hashOf(token);
    KeptBytes::Found kept;
    // The key is the token with its punctuation and capitals, so "word" and "word," are kept apart
    // here, though both lead to the same entry in breaks().
    if (tokens_.find(token, hash, kept)) {
        out.append(kept.bytes);
        // Repeats add their soft hyphens too, so summary() counts what was written and not the
        // distinct words.
        softHyphens_ += kept.number;
        return;
    }
    const size_t start = out.size(), before = softHyphens_;
    breakWord(token, out);
    tokens_.keep(token, hash, std::string_view(out).substr(start), uint32_t(softHyphens_ - before));
}

void TextHyphenation::breakWord(std::string_view token, std::string& out) {
    // A token not to be broken is written as it is.
    for (size_t at = 0; at < token.size(); ++at) {
        const uint8_t kind = kindOf_[uint8_t(token[at])];
        // Looks at the whole token before anything is written, as one such byte bars every part of
        // it. "example.com" stays whole, but "etc." may break because no letter follows the stop.
        if ((kind & unbrokenByte) != 0 || ((kind & stopByte) != 0 && at + 1 < token.size() &&
                                           (kindOf_[uint8_t(token[at + 1])] & letterByte) != 0)) {
            out.append(token);
            return;
        }
    }
    // Falls behind i on purpose: brackets, hyphens and unbroken runs are not copied when passed
    // but go out with the next piece or at the end.
    size_t written = 0; // bytes of the token written so far
    for (size_t i = 0; i < token.size();) {
        if ((kindOf_[uint8_t(token[i])] & letterByte) == 0) {
            ++i;
            continue;
        }
        // A run of letters, with their combining marks and apostrophes between letters, in
        // the pattern file's encoding; segmentEnds[k] is where the token may break after the
        // run's letter k.
        word_.clear();
        size_t letters = 0, segmentEnds[64];
        uint64_t apostrophes = 0;
        bool capitalInside = false, encoded = true;
        size_t j = i;
        for (; j < token.size(); ++j) {
            const uint8_t byte = uint8_t(token[j]), kind = kindOf_[byte];
            if ((kind & markByte) != 0) {
                // Moves the break place past the mark, so a soft hyphen cannot part a letter from
                // its accent. The mark itself is not given to the patterns: a stressed "за́мок" is
                // looked up as "замок".
                if (letters > 0 && letters <= 64) segmentEnds[letters - 1] = j + 1;
                continue;
            }
            // An apostrophe belongs to the run only between letters, so quotation marks around a
            // word are left outside it.
            const bool apostrophe = (kind & apostropheByte) != 0 && j + 1 < token.size() &&
                                    (kindOf_[uint8_t(token[j + 1])] & letterByte) != 0 &&
                                    letters > 0;
            if ((kind & letterByte) == 0 && !apostrophe) break;
            // A capital may only open the run: "Moscow" can break, "NATO" and "O'Brien" cannot.
            if (j > i && (kind & capitalByte) != 0) capitalInside = true;
            // Letters past 64 are counted but not stored, and the run is then given up below.
            if (letters < 64) {
                segmentEnds[letters] = j + 1;
                if (apostrophe) apostrophes |= uint64_t(1) << letters;
            }
            ++letters;
            encoded = encoded && formOf_[byte].length > 0;
            word_.append(formOf_[byte].bytes, formOf_[byte].length);
        }
        // The run began with a letter, so j is past i and the loop moves on.
        i = j;
        if (capitalInside || !encoded || letters >= 64) continue;
        const uint64_t points = patterns_->breaks(word_, letters, apostrophes);
        for (size_t k = 0; k + 1 < letters; ++k) {
            if ((points >> k & 1) == 0) continue;
            // For "(water)" with bit 1 set, segmentEnds[1] is 3: "(wa" and the soft hyphen go out,
            // written becomes 3, and the last line adds "ter)".
            out.append(token.substr(written, segmentEnds[k] - written));
            out += softHyphenByte_;
            written = segmentEnds[k];
            ++softHyphens_;
        }
    }
    // Writes what follows the last break, which is the whole token when there was none.
    out.append(token.substr(written));
}

// Gives, for example, "hyphenation: ru from hyph_ru_RU.dic, 1 soft hyphen, 2 no-break spaces".
std::string TextHyphenation::summary() const {
    std::string line =
        "hyphenation: " + (language_.empty() ? std::string("no language") : language_);
    // The file's name alone, the same from every build.
    if (!patternFile_.empty())
        line += " from " + patternFile_.substr(patternFile_.find_last_of("/\\") + 1);
    line += ", " + std::to_string(softHyphens_) +
            (softHyphens_ == 1 ? " soft hyphen, " : " soft hyphens, ") +
            std::to_string(noBreakSpaces_) +
            (noBreakSpaces_ == 1 ? " no-break space" : " no-break spaces");
    return line;
}
