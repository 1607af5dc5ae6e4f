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
// "KOI8-R", "ISO-8859-5", ...). Returns an empty string, or the reason it cannot. The Linux
// build asks iconv (code_page.cpp), the Windows build the system (code_page_win32.cpp).
std::string mapCodePage(const char* name);

// Control codes get no glyph.
inline bool isControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}
