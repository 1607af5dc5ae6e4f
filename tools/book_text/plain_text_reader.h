// Plain text: UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark, or, when
// it is named, UTF-8, UTF-16 or a single-byte code page of tools/common (decoded here, without
// iconv). Lines end in CR LF, LF or CR; they are read one after another, never all kept.
//
// Paragraphs: a text counts as hard-wrapped when no line is longer than a wrap width could be,
// empty lines or indents part its paragraphs, and most lines inside a paragraph run close to the
// wrap width (as a wrap leaves them; lines of dialogue, one paragraph each, do not).
// Where empty lines part its paragraphs, the lines between two of them are joined as far as
// they look wrapped: a line goes on the paragraph of the line before when that line was broken
// where the next word would not fit (near enough), and their indents fit a paragraph's: the
// first line may be indented deeper or carry a list mark ("a)", "1.", "-", ...) with the rest
// hanging deeper, the rest share one indent, the next list item starts a paragraph, and an
// underline ("=====") stands alone. So wrapped list items and indented quotes are joined, while
// verse, listings and other short lines stay line by line.
// Where only indents part them, a line indented deeper than the least indent starts one.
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
