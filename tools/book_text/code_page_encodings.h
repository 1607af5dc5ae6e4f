// Reading the single-byte code pages of tools/common without iconv: a plain text that --from
// names, and XML books that declare such an encoding, through handlers registered with libxml2.
// Both builds read them from the same tables, so a book gives the same text on either.
#pragma once

#include "common/code_page.h"

#include <string>
#include <string_view>

// The bytes as UTF-8; bytes below 128 that the map leaves empty are ASCII control codes and
// stay what they are. `undefinedAt` is set to the offset of the first byte the code page does
// not define, or npos; the text is then cut there.
std::string singleByteToUtf8(std::string_view bytes, const CodePageMap& map, size_t& undefinedAt);

// Registers, once, a libxml2 encoding handler under every name of every code page of the
// Windows table (tools/common/code_page_numbers.h) that libxml2 does not read by itself.
// Returns an empty string, or the first code page libxml2 had no room for (it keeps at most
// 50 handlers, its own among them; a libxml2 built with its own ISO-8859 tables has fewer left).
std::string registerCodePageEncodings();

// The bytes that the registered handlers met which their code page leaves undefined: each
// became "?" and the document went on. Counted for the whole process until taken.
struct UndefinedBytes {
    size_t count = 0;
    unsigned first = 0;   // the first of them
    std::string codePage; // the first one's code page, by its first name
};
UndefinedBytes takeUndefinedBytes();
