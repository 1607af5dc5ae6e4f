// UTF-8 in small steps: validity, decoding one character, counting characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 3 when the text starts with UTF-8's byte order mark, else 0.
inline size_t byteOrderMarkLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

inline bool isSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text with each run of blanks (spaces, tabs, line ends) made one blank, and none at
// either end.
std::string blanksCollapsed(const std::string& text);

// The offset of the first byte that does not belong to well-formed UTF-8 (overlong forms and
// surrogates included), or npos.
size_t firstInvalidUtf8(std::string_view text);
// Decodes the character at `at` of well-formed UTF-8 and moves past it.
char32_t nextCharacter(std::string_view text, size_t& at);
size_t countCharacters(std::string_view text);
void appendUtf8(std::string& out, char32_t character);
