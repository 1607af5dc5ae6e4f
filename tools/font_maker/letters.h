// Which characters are letters, for the glyphs whose marks the font maker keeps apart.
#pragma once

// True for a character of a letter category of Unicode (upper and lower case, title case,
// modifier and other letters) in the blocks that single-byte code pages draw from, U+0000 to
// U+2FFF and U+FB00 to U+FFFF; false for digits, punctuation, symbols and marks, and for
// characters beyond those blocks.
bool isLetter(char32_t character);
