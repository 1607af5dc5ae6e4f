// How often letters come in running text of the languages whose books come in the single-byte
// encodings that encoding_detector.cpp tells apart, in letters per 10,000 letters of prose.
// Cyrillic alphabets are given whole; for the languages written in Latin letters only the
// letters beyond ASCII are, since the detector weighs only the bytes from 128 up.
//
// The figures are the usual published letter counts of each language's prose, rounded; the
// detector needs them only to within a factor of two or so. tools/book_text/letter_counts.py
// counts texts of one's own to check or set them ("python3 letter_counts.py ru book.txt").
#pragma once

#include <cstdint>

struct LetterShare {
    char32_t letter; // lower case
    uint16_t per10000;
};

struct LanguageLetters {
    const char* language; // ISO 639-1
    const LetterShare* shares;
    int count;
};

namespace letter_tables {

inline constexpr LetterShare ru[] = {
    {U'о', 1097}, {U'е', 845}, {U'а', 801}, {U'и', 735}, {U'н', 670}, {U'т', 626}, {U'с', 547},
    {U'р', 473},  {U'в', 454}, {U'л', 440}, {U'к', 349}, {U'м', 321}, {U'д', 298}, {U'п', 281},
    {U'у', 262},  {U'я', 201}, {U'ы', 190}, {U'ь', 174}, {U'г', 170}, {U'з', 165}, {U'б', 159},
    {U'ч', 144},  {U'й', 121}, {U'х', 97},  {U'ж', 94},  {U'ш', 73},  {U'ю', 64},  {U'ц', 48},
    {U'щ', 36},   {U'э', 32},  {U'ф', 26},  {U'ъ', 4},   {U'ё', 4},
};

inline constexpr LetterShare uk[] = {
    {U'о', 940}, {U'а', 810}, {U'н', 660}, {U'и', 610}, {U'і', 580}, {U'в', 540}, {U'т', 530},
    {U'е', 490}, {U'р', 470}, {U'с', 430}, {U'к', 390}, {U'л', 370}, {U'у', 370}, {U'д', 340},
    {U'м', 310}, {U'п', 290}, {U'з', 230}, {U'я', 220}, {U'ь', 170}, {U'г', 170}, {U'б', 160},
    {U'ч', 130}, {U'х', 120}, {U'й', 110}, {U'ж', 90},  {U'ц', 90},  {U'ш', 80},  {U'ю', 80},
    {U'ї', 80},  {U'є', 60},  {U'щ', 50},  {U'ф', 30},  {U'ґ', 2},
};

inline constexpr LetterShare bg[] = {
    {U'а', 950}, {U'о', 880}, {U'е', 800}, {U'и', 760}, {U'т', 720}, {U'н', 650},
    {U'р', 520}, {U'с', 470}, {U'в', 440}, {U'к', 330}, {U'л', 320}, {U'д', 320},
    {U'п', 290}, {U'м', 280}, {U'ъ', 250}, {U'я', 220}, {U'з', 200}, {U'г', 160},
    {U'у', 140}, {U'б', 130}, {U'ч', 120}, {U'ж', 80},  {U'й', 60},  {U'ш', 60},
    {U'ц', 50},  {U'х', 50},  {U'щ', 40},  {U'ю', 20},  {U'ф', 20},  {U'ь', 1},
};

inline constexpr LetterShare de[] = {{U'ä', 54}, {U'ö', 30}, {U'ü', 65}, {U'ß', 31}};

inline constexpr LetterShare fr[] = {
    {U'é', 190}, {U'è', 30}, {U'ê', 22}, {U'ë', 1}, {U'à', 45}, {U'â', 5}, {U'ç', 9},
    {U'î', 4},   {U'ï', 1},  {U'ô', 5},  {U'ù', 5}, {U'û', 6},  {U'œ', 2},
};

inline constexpr LetterShare es[] = {{U'á', 50}, {U'é', 43}, {U'í', 73}, {U'ó', 83},
                                     {U'ú', 17}, {U'ñ', 31}, {U'ü', 2}};

inline constexpr LetterShare pt[] = {{U'á', 40}, {U'à', 7},  {U'â', 16}, {U'ã', 73},
                                     {U'ç', 53}, {U'é', 34}, {U'ê', 45}, {U'í', 13},
                                     {U'ó', 30}, {U'ô', 6},  {U'õ', 7},  {U'ú', 10}};

inline constexpr LetterShare it[] = {{U'à', 63}, {U'è', 40}, {U'é', 12},
                                     {U'ì', 10}, {U'ò', 12}, {U'ù', 17}};

inline constexpr LetterShare sv[] = {{U'å', 130}, {U'ä', 180}, {U'ö', 130}, {U'é', 2}};

inline constexpr LetterShare da[] = {{U'æ', 90}, {U'ø', 90}, {U'å', 110}, {U'é', 2}};

inline constexpr LetterShare fi[] = {{U'ä', 370}, {U'ö', 50}, {U'å', 1}};

inline constexpr LetterShare pl[] = {{U'ą', 99}, {U'ć', 40}, {U'ę', 111}, {U'ł', 182}, {U'ń', 20},
                                     {U'ó', 85}, {U'ś', 66}, {U'ź', 6},   {U'ż', 83}};

inline constexpr LetterShare cs[] = {
    {U'á', 210}, {U'č', 95}, {U'ď', 4},  {U'é', 120}, {U'ě', 120},
    {U'í', 300}, {U'ň', 7},  {U'ó', 3},  {U'ř', 100}, {U'š', 70},
    {U'ť', 4},   {U'ú', 10}, {U'ů', 60}, {U'ý', 100}, {U'ž', 90},
};

inline constexpr LetterShare sk[] = {
    {U'á', 200}, {U'ä', 10}, {U'č', 100}, {U'ď', 10},  {U'é', 50}, {U'í', 160},
    {U'ľ', 40},  {U'ĺ', 1},  {U'ň', 10},  {U'ó', 30},  {U'ô', 20}, {U'ŕ', 1},
    {U'š', 70},  {U'ť', 50}, {U'ú', 80},  {U'ý', 140}, {U'ž', 80},
};

inline constexpr LetterShare hu[] = {{U'á', 340}, {U'é', 330}, {U'í', 50}, {U'ó', 100}, {U'ö', 100},
                                     {U'ő', 90},  {U'ú', 30},  {U'ü', 50}, {U'ű', 10}};

inline constexpr LetterShare ro[] = {
    {U'ă', 240}, {U'â', 60}, {U'î', 130}, {U'ş', 130}, {U'ţ', 100}};

// Croatian, and with it Slovenian and Bosnian.
inline constexpr LetterShare hr[] = {{U'č', 110}, {U'ć', 50}, {U'đ', 20}, {U'š', 90}, {U'ž', 70}};

} // namespace letter_tables

#define VELTRANA_LANGUAGE(name)                                                                    \
    LanguageLetters {                                                                              \
#name, letter_tables::name, int(sizeof letter_tables::name / sizeof(LetterShare))          \
    }

inline constexpr LanguageLetters cyrillicLanguages[] = {
    VELTRANA_LANGUAGE(ru), VELTRANA_LANGUAGE(uk), VELTRANA_LANGUAGE(bg)};

inline constexpr LanguageLetters latinLanguages[] = {
    VELTRANA_LANGUAGE(de), VELTRANA_LANGUAGE(fr), VELTRANA_LANGUAGE(es), VELTRANA_LANGUAGE(pt),
    VELTRANA_LANGUAGE(it), VELTRANA_LANGUAGE(sv), VELTRANA_LANGUAGE(da), VELTRANA_LANGUAGE(fi),
    VELTRANA_LANGUAGE(pl), VELTRANA_LANGUAGE(cs), VELTRANA_LANGUAGE(sk), VELTRANA_LANGUAGE(hu),
    VELTRANA_LANGUAGE(ro), VELTRANA_LANGUAGE(hr)};

#undef VELTRANA_LANGUAGE
