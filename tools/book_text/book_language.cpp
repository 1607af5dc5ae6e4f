/*
 * Looks up a book's notes heading and its Windows code page in two fixed tables, one by language
 * and one by text encoding. The public functions go through rowOf, which reduces a language tag to
 * its first subtag and returns null when the table has no such row. Each caller then has its own
 * fallback: the letters of the text for the heading, the encoding found for the code page, and a
 * fixed default after that. Nothing is kept between calls.
 */
#include "book_text/book_language.h"

#include "book_text/book_text.h"
#include "book_text/utf8.h"

#include <cstring>

namespace {

// The primary language subtag: "en" of "en-gb".
std::string primary(const std::string& language) {
    // Without a hyphen find returns npos, and substr then takes the whole tag: "uk-ua" gives "uk",
    // "pl" stays "pl".
    return language.substr(0, language.find('-'));
}

// The language is a bare lower-case subtag, for rowOf compares it exactly. A row such as "en-gb"
// would never be found, since the tag is cut at its hyphen first.
struct LanguageRow {
    const char* language;
    const char* codePage;
    const char* notesHeading;
};

// The languages whose letters a single-byte Windows code page holds, and their notes' heading.
const LanguageRow languageRows[] = {
    // Cyrillic
    {"ru", "WINDOWS-1251", "\u041F\u0440\u0438\u043C\u0435\u0447\u0430\u043D\u0438\u044F"},
    {"uk", "WINDOWS-1251", "\u041F\u0440\u0438\u043C\u0456\u0442\u043A\u0438"},
    {"be", "WINDOWS-1251", "\u0417\u0430\u045E\u0432\u0430\u0433\u0456"},
    {"bg", "WINDOWS-1251", "\u0411\u0435\u043B\u0435\u0436\u043A\u0438"},
    {"sr", "WINDOWS-1251", "\u041D\u0430\u043F\u043E\u043C\u0435\u043D\u0435"},
    {"mk", "WINDOWS-1251", "\u0411\u0435\u043B\u0435\u0448\u043A\u0438"},
    // Western European
    {"en", "CP1252", "Notes"},
    {"fr", "CP1252", "Notes"},
    {"de", "CP1252", "Anmerkungen"},
    {"nl", "CP1252", "Noten"},
    {"es", "CP1252", "Notas"},
    {"pt", "CP1252", "Notas"},
    {"it", "CP1252", "Note"},
    {"ca", "CP1252", "Notes"},
    {"gl", "CP1252", "Notas"},
    {"eu", "CP1252", "Oharrak"},
    {"da", "CP1252", "Noter"},
    {"sv", "CP1252", "Noter"},
    {"no", "CP1252", "Noter"},
    {"nb", "CP1252", "Noter"},
    {"nn", "CP1252", "Notar"},
    {"is", "CP1252", "Athugasemdir"},
    {"fi", "CP1252", "Huomautukset"},
    {"ga", "CP1252", "N\u00F3ta\u00ED"},
    {"af", "CP1252", "Notas"},
    {"la", "CP1252", "Notae"},
    {"lb", "CP1252", "Notten"},
    // Central European
    {"pl", "WINDOWS-1250", "Przypisy"},
    {"cs", "WINDOWS-1250", "Pozn\u00E1mky"},
    {"sk", "WINDOWS-1250", "Pozn\u00E1mky"},
    {"hu", "WINDOWS-1250", "Jegyzetek"},
    {"sl", "WINDOWS-1250", "Opombe"},
    {"hr", "WINDOWS-1250", "Bilje\u0161ke"},
    {"bs", "WINDOWS-1250", "Bilje\u0161ke"},
    {"ro", "WINDOWS-1250", "Note"},
    // Greek, Turkish, Baltic
    {"el", "WINDOWS-1253", "\u03A3\u03B7\u03BC\u03B5\u03B9\u03CE\u03C3\u03B5\u03B9\u03C2"},
    {"tr", "WINDOWS-1254", "Notlar"},
    {"lt", "WINDOWS-1257", "Pastabos"},
    {"lv", "WINDOWS-1257", "Piez\u012Bmes"},
    {"et", "WINDOWS-1257", "M\u00E4rkused"},
};

// Null for an empty or unlisted language, so callers must check. The tag has to be in lower case
// with hyphens, the form languageTag gives it. "sr-latn-rs" takes the row of "hr", WINDOWS-1250,
// while plain "sr" gets WINDOWS-1251. The call to itself goes one level deep, as "hr" has a row of
// its own.
const LanguageRow* rowOf(const std::string& language) {
    const std::string first = primary(language);
    // Serbian in Latin letters is written in the Central European code page.
    if (first == "sr" && language.find("-latn") != std::string::npos) return rowOf("hr");
    for (const LanguageRow& row : languageRows)
        if (first == row.language) return &row;
    return nullptr;
}

// Whether most letters of the book's first paragraphs are Cyrillic.
bool mostlyCyrillic(const BookText& book) {
    // Counted in bytes, 16384 of them, and compared after each whole paragraph, so the last
    // paragraph sampled is always finished.
    constexpr size_t sampled = 1 << 14;
    size_t cyrillic = 0, other = 0, seen = 0;
    for (const Paragraph paragraph : book.paragraphs) {
        for (size_t at = 0; at < paragraph.text.size();) {
            const char32_t c = nextCharacter(paragraph.text, at);
            // Cyrillic letters are weighed against Latin ones, plain and accented. Digits,
            // punctuation and other scripts such as Greek count for neither side.
            if (c >= 0x0400 && c <= 0x052F)
                ++cyrillic;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F))
                ++other;
        }
        seen += paragraph.text.size();
        if (seen > sampled) break;
    }
    // A tie is not Cyrillic, which also settles a book without any letters: 0 against 0.
    return cyrillic > other;
}

// The code page of a text's single-byte encoding, by the --from names: a Cyrillic encoding's
// text in the Cyrillic code page, a Latin one's in its own script's.
const char* codePageOfEncoding(const std::string& encoding) {
    // Both columns hold names and not numbers, as the Western page goes by CP1252 here while its
    // encoding may arrive as WINDOWS-1252 or CP1252.
    struct {
        const char* encoding;
        const char* codePage;
    } const rows[] = {
        {"WINDOWS-1251", "WINDOWS-1251"},
        {"KOI8-R", "WINDOWS-1251"},
        {"KOI8-U", "WINDOWS-1251"},
        {"CP866", "WINDOWS-1251"},
        {"ISO-8859-5", "WINDOWS-1251"},
        {"WINDOWS-1252", "CP1252"},
        {"CP1252", "CP1252"},
        {"ISO-8859-1", "CP1252"},
        {"ISO-8859-15", "CP1252"},
        {"WINDOWS-1250", "WINDOWS-1250"},
        {"ISO-8859-2", "WINDOWS-1250"},
        {"WINDOWS-1253", "WINDOWS-1253"},
        {"ISO-8859-7", "WINDOWS-1253"},
        {"WINDOWS-1254", "WINDOWS-1254"},
        {"ISO-8859-9", "WINDOWS-1254"},
        {"WINDOWS-1257", "WINDOWS-1257"},
        {"ISO-8859-13", "WINDOWS-1257"},
    };
    // The rows are in upper case, so "koi8-r" has to be raised to "KOI8-R" before it is compared.
    std::string upper;
    for (const char c : encoding)
        upper += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const auto& row : rows)
        if (upper == row.encoding) return row.codePage;
    // Also the answer for an empty name, which is what a book in UTF-8 or UTF-16 has.
    return nullptr;
}

} // namespace

std::string notesHeadingFor(const BookText& book) {
    const LanguageRow* row = rowOf(book.language);
    if (row != nullptr) return row->notesHeading;
    // The letters are consulted only when no language is declared: a book marked "ja" gets "Notes"
    // without a look at its text. The row of "ru" is in the table, so its pointer needs no check.
    if (book.language.empty() && mostlyCyrillic(book)) return rowOf("ru")->notesHeading;
    return "Notes";
}

std::string codePageForLanguage(const std::string& language) {
    const LanguageRow* row = rowOf(language);
    // A null row must become an empty string here, for codePageForBook takes emptiness as the sign
    // to try the encoding next.
    return row != nullptr ? row->codePage : "";
}

// The language outranks the encoding: "pl" with a text found in KOI8-R still gives WINDOWS-1250.
// With "ja", which has no row, and ISO-8859-2, the encoding decides and gives WINDOWS-1250 as
// well. `why` is set on each path, and names the full tag and not just its first subtag.
std::string codePageForBook(const std::string& language, const std::string& encodingFound,
                            std::string& why) {
    const std::string fromLanguage = codePageForLanguage(language);
    if (!fromLanguage.empty()) {
        why = "from the book's language (" + language + ")";
        return fromLanguage;
    }
    if (const char* fromEncoding = codePageOfEncoding(encodingFound)) {
        why = "from the text's encoding";
        return fromEncoding;
    }
    why = "the default";
    return "WINDOWS-1251";
}
