// Plain text: UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark, or any
// encoding iconv knows when it is named. Lines end in CR LF, LF or CR.
//
// Paragraphs: a text whose lines are hard-wrapped is joined into paragraphs at its empty lines
// and, when its paragraphs begin with an indent, at the indented lines. It counts as
// hard-wrapped when no line is longer than a wrap width could be, empty lines or indents part
// its paragraphs, and most lines inside a paragraph run close to the longest line (as a wrap
// leaves them; lines of dialogue, one paragraph each, do not).
// Any other text keeps one paragraph per line. With keepLines every line is a paragraph, and an
// empty line stays one (verse and its stanzas).
#pragma once

#include "book_text/book_text.h"

#include <string>

struct PlainTextOptions {
    std::string encoding; // empty: UTF-8, or UTF-16 after a byte order mark
    bool keepLines = false;
};

BookText readPlainText(const std::string& bytes, const PlainTextOptions& options);

// The bytes as UTF-8, by the rules above; a text that is not in its encoding, or holds NUL
// characters, is refused.
std::string plainTextAsUtf8(const std::string& bytes, const std::string& encoding);
