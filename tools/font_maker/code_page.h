// The characters that the bytes 32 to 255 of a single-byte code page stand for.
#pragma once

#include "font/strip_font.h"

#include <string>

// characterOf[b - 32] is the Unicode character of byte b, or 0 where the byte stands for no
// printable character: the code page leaves it undefined, or it is a control code.
struct CodePageMap {
    char32_t characterOf[cellCount];
};

extern CodePageMap codePageMap;

// Fills codePageMap for the code page named as iconv names it ("WINDOWS-1251", "CP866",
// "KOI8-R", "ISO-8859-5", ...). Returns an empty string, or the reason it cannot.
std::string mapCodePage(const char* name);
