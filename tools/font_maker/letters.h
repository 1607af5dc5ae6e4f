// Which characters are letters, for the glyphs whose marks the font maker keeps apart.
#pragma once

// True for a character of a letter category of Unicode (upper and lower case, title case,
// modifier and other letters) up to U+FFFF; false for digits, punctuation, symbols and marks.
bool isLetter(char32_t character);
