// What a book's language decides besides its hyphenation: the heading its notes go under and
// the single-byte code page its letters are written in.
#pragma once

#include <string>

struct BookText;

// "Примечания" for Russian, "Anmerkungen" for German, ...: the usual heading of a book's notes
// in its declared language. A book that declares none is judged by its letters: mostly
// Cyrillic, Russian; else English.
std::string notesHeadingFor(const BookText& book);

// The Windows code page that holds a language's letters ("WINDOWS-1251" for "ru" or "uk-ua",
// "WINDOWS-1250" for "pl", "CP1252" for "de"), or empty when none of them is known to.
std::string codePageForLanguage(const std::string& language);

// The code page for a book when none is named: its language's, else the one its plain text's
// encoding belongs to (a Latin-1 text: CP1252; a KOI8-R one: WINDOWS-1251), else
// WINDOWS-1251. `why` is told on standard error: "from the book's language (pl)", "from the
// text's encoding" or "the default".
std::string codePageForBook(const std::string& language, const std::string& encodingFound,
                            std::string& why);
