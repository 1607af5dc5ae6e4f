// The single-byte code pages that the Windows builds of the companion programs know, under the
// names iconv gives them, each with its Windows code page number. Windows' own table of a few of
// them tells some bytes otherwise than iconv's; those bytes are listed with iconv's character,
// so that both builds make the same strip font and the same text from the same options.
#pragma once

#include <string>
#include <vector>

struct ByteCharacter {
    unsigned char byte; // 0 ends a list
    char32_t character; // 0 for none
};

struct WindowsCodePage {
    unsigned number;
    const char* names; // separated by blanks; the first is the one that the messages use
    ByteCharacter differences[6];
};

extern const WindowsCodePage windowsCodePages[];
extern const int windowsCodePageCount;

// The page's names, the first one first.
std::vector<std::string> codePageNames(const WindowsCodePage& page);

// The code page of that name, letters in either case, or nullptr.
const WindowsCodePage* findWindowsCodePage(const char* name);
