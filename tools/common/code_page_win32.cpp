/*
 * Fills a code page map by asking Windows for each byte, then lays the table's differences over
 * the answers. The checks that can fail all come before the map is first written.
 */
#include "common/code_page.h"
#include "common/code_page_numbers.h"

#include <windows.h>

namespace {

std::string knownNames() {
    std::string names;
    for (int i = 0; i < windowsCodePageCount; ++i)
        names += (i == 0 ? "" : ", ") + codePageNames(windowsCodePages[i]).front();
    return names;
}

// The byte's character as Windows tells it, or 0 where the code page leaves the byte undefined.
char32_t characterOf(UINT codePage, unsigned char code) {
    const char in = char(code);
    // MB_ERR_INVALID_CHARS makes an undefined byte fail instead of giving a substitute. A result
    // of two units also counts as none.
    WCHAR out[2];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2) != 1) return 0;
    return char32_t(out[0]);
}

} // namespace

std::string mapCodePage(const char* name, CodePageMap& map) {
    const WindowsCodePage* page = findWindowsCodePage(name);
    if (page == nullptr)
        return std::string("unknown code page \"") + name + "\" (this build knows " + knownNames() +
               ")";
    CPINFO info;
    if (!GetCPInfo(page->number, &info))
        return std::string("code page \"") + name + "\" (" + std::to_string(page->number) +
               ") is not installed on this system";
    if (info.MaxCharSize != 1)
        return std::string("code page \"") + name + "\" is not a single-byte code page";
    for (int code = firstCellCode; code <= 255; ++code) {
        const char32_t character = characterOf(page->number, (unsigned char)code);
        map.characterOf[code - firstCellCode] = isControlCharacter(character) ? 0 : character;
    }
    // This must follow the loop above, which would overwrite it. For KOI8-U, byte 0xAE goes to
    // index 174 - 32 = 142 and becomes 0x255D.
    for (const ByteCharacter& difference : page->differences) {
        if (difference.byte == 0) break;
        map.characterOf[difference.byte - firstCellCode] = difference.character;
    }
    return "";
}
