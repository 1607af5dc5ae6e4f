/*
 * Holds the table of code pages and looks names up in it. A lookup splits each entry's names at
 * the blanks and compares them one by one with the given name, ignoring the case of its letters.
 * The result points into the table itself, so it stays valid for as long as the program runs.
 */
#include "common/code_page_numbers.h"

#include <cctype>
#include <cstring>

// Names must be in capitals, because sameName raises only the given name, and must be parted by
// exactly one blank, because a second one would yield an empty name. A list of differences ends at
// the first zero byte; unused places are zero, so at most five of the six may be filled, as
// ISO-8859-7 does. {0xCA, 0} says that byte 0xCA stands for no character.
const WindowsCodePage windowsCodePages[] = {
    {874, "WINDOWS-874", {}},
    {1250, "WINDOWS-1250 CP1250 MS-EE", {}},
    {1251, "WINDOWS-1251 CP1251 MS-CYRL", {}},
    {1252, "WINDOWS-1252 CP1252 MS-ANSI", {}},
    {1253, "WINDOWS-1253 CP1253 MS-GREEK", {}},
    {1254, "WINDOWS-1254 CP1254 MS-TURK", {}},
    {1255, "WINDOWS-1255 CP1255 MS-HEBR", {{0xCA, 0}}},
    {1256, "WINDOWS-1256 CP1256 MS-ARAB", {}},
    {1257, "WINDOWS-1257 CP1257 WINBALTRIM", {}},
    {1258, "WINDOWS-1258 CP1258", {}},
    {437, "CP437 IBM437 437 CSPC8CODEPAGE437", {}},
    {737, "CP737", {}},
    {775, "CP775 IBM775 CSPC775BALTIC", {}},
    {850, "CP850 IBM850 850 CSPC850MULTILINGUAL", {}},
    {852, "CP852 IBM852 852 CSPCP852", {}},
    {855, "CP855 IBM855 855 CSIBM855", {}},
    {857, "CP857 IBM857 857 CSIBM857", {}},
    {860, "CP860 IBM860 860 CSIBM860", {}},
    {861, "CP861 IBM861 861 CPIBM861", {}},
    {862, "CP862 IBM862 862 CSPC862LATINHEBREW", {}},
    {863, "CP863 IBM863 863 CSIBM863", {}},
    {864, "CP864 IBM864 864 CSIBM864", {{0x25, 0x066A}}},
    {865, "CP865 IBM865 865 CSIBM865", {}},
    {866, "CP866 IBM866 866 CSIBM866", {}},
    {869, "CP869 IBM869 869 CP-GR CSIBM869", {}},
    {20866, "KOI8-R KOI8R CSKOI8R", {}},
    {21866, "KOI8-U KOI8U", {{0xAE, 0x255D}, {0xBE, 0x256C}}},
    {28591, "ISO-8859-1 ISO8859-1 ISO_8859-1 ISO88591 8859_1 LATIN1 L1", {}},
    {28592, "ISO-8859-2 ISO8859-2 ISO_8859-2 ISO88592 8859_2 LATIN2 L2", {}},
    {28593, "ISO-8859-3 ISO8859-3 ISO_8859-3 ISO88593 8859_3 LATIN3 L3", {}},
    {28594, "ISO-8859-4 ISO8859-4 ISO_8859-4 ISO88594 8859_4 LATIN4 L4", {}},
    {28595, "ISO-8859-5 ISO8859-5 ISO_8859-5 ISO88595 8859_5 CYRILLIC", {}},
    {28596, "ISO-8859-6 ISO8859-6 ISO_8859-6 ISO88596 8859_6 ARABIC", {}},
    {28597,
     "ISO-8859-7 ISO8859-7 ISO_8859-7 ISO88597 8859_7 GREEK",
     {{0xA1, 0x2018}, {0xA2, 0x2019}, {0xA4, 0x20AC}, {0xA5, 0x20AF}, {0xAA, 0x037A}}},
    {28598,
     "ISO-8859-8 ISO8859-8 ISO_8859-8 ISO88598 8859_8 HEBREW",
     {{0xAF, 0x00AF}, {0xFD, 0x200E}, {0xFE, 0x200F}}},
    {28599, "ISO-8859-9 ISO8859-9 ISO_8859-9 ISO88599 8859_9 LATIN5 L5", {}},
    {28603, "ISO-8859-13 ISO8859-13 ISO885913 LATIN7 L7", {}},
    {28605, "ISO-8859-15 ISO8859-15 ISO_8859-15 ISO885915 LATIN-9 LATIN9", {}},
    {10000, "MACINTOSH MAC", {{0xBD, 0x03A9}, {0xC6, 0x0394}, {0xF0, 0xE01E}}},
    {10007, "MAC-CYRILLIC MACCYRILLIC", {{0xA2, 0x0490}, {0xB6, 0x0491}}},
    {10017, "MACUKRAINIAN", {}},
    {10029, "MAC-CENTRALEUROPE", {}},
};

// The header declares the array without its length, so other files need this count to walk it.
const int windowsCodePageCount = int(sizeof windowsCodePages / sizeof windowsCodePages[0]);

namespace {

bool sameName(const char* given, const std::string& known) {
    // A shorter given name stops at its own end: "cp125" against "CP1251" differs at index 5,
    // where '\0' meets '1', so nothing is read past it. A longer one fails the test after the
    // loop.
    for (size_t i = 0; i < known.size(); ++i)
        if (std::toupper((unsigned char)given[i]) != known[i]) return false;
    return given[known.size()] == '\0';
}

} // namespace

std::vector<std::string> codePageNames(const WindowsCodePage& page) {
    std::vector<std::string> names;
    for (const char* at = page.names; *at != '\0';) {
        const size_t length = std::strcspn(at, " ");
        names.emplace_back(at, length);
        // Steps over the blank if there is one. In "CP437 IBM437" the first step is 6, to the "I";
        // the second is 6 as well, to the closing '\0', which ends the loop.
        at += length + (at[length] == ' ' ? 1 : 0);
    }
    return names;
}

const WindowsCodePage* findWindowsCodePage(const char* name) {
    for (const WindowsCodePage& page : windowsCodePages)
        for (const std::string& known : codePageNames(page))
            if (sameName(name, known)) return &page;
    return nullptr;
}
