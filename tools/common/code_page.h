// The characters that the bytes 32 to 255 of a single-byte code page stand for, shared by
// veltrana-font (which renders them) and veltrana-text (which writes text in them).
#pragma once

#include "font/strip_font.h"

#include <string>

// characterOf[b - 32] is the Unicode character of byte b, or 0 where the byte stands for no
// printable character: the code page leaves it undefined, or it is a control code.
struct CodePageMap {
    char32_t characterOf[cellCount];
};

// Fills `map` for the code page named as iconv names it ("WINDOWS-1251", "CP866", "KOI8-R",
// "ISO-8859-5", ...). Returns an empty string, or the reason it cannot (`map` is then not to
// be used). The Linux build asks iconv (code_page_posix.cpp), the Windows build the system
// (code_page_win32.cpp).
std::string mapCodePage(const char* name, CodePageMap& map);

// Control codes get no glyph.
inline bool isControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}
