// The settings file as the converter writes it when "veltrana.ini" does not exist: 34 lines,
// each followed by CR LF, 451 bytes in all. Label lines are Russian, in Windows-1251; the value
// lines hold the defaults. Line n of the file is defaultSettingsLines[n - 1]. Only data, so that
// the companion programs can write the same file.
#pragma once

namespace settings_labels {

constexpr const char labelFontName[] = "\xE8\xEC\xFF \xF8\xF0\xE8\xF4\xF2\xE0:";
constexpr const char labelLineSpacing[] =
    "\xEC\xE5\xE6\xF1\xF2\xF0\xEE\xF7\xED\xFB\xE9 \xE8\xED\xF2\xE5\xF0\xE2\xE0\xEB:";
constexpr const char labelBackground[] = "\xF6\xE2\xE5\xF2 \xF4\xEE\xED\xE0 rgb:";
constexpr const char labelText[] = "\xF6\xE2\xE5\xF2 \xF2\xE5\xEA\xF1\xF2\xE0 rgb:";
constexpr const char labelTop[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:";
constexpr const char labelBottom[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xEE\xF2 "
    "\xEA\xF0\xE0\xFF \xE4\xEE \xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8:";
constexpr const char labelLeft[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xED\xE0\xF7\xE0\xEB\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:";
constexpr const char labelRight[] =
    "\xF0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xFF \xE2 \xEF\xE8\xEA\xF1\xE5\xEB\xFF\xF5 \xE4\xEE "
    "\xEA\xEE\xED\xF6\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xEF\xEE "
    "\xE3\xEE\xF0\xE8\xE7\xEE\xED\xF2\xE0\xEB\xE8:";

constexpr const char defaultFontName[] = "TimesNewRoman13.mzf";

} // namespace settings_labels

constexpr int defaultSettingsLineCount = 34;

constexpr const char* const defaultSettingsLines[defaultSettingsLineCount] = {
    settings_labels::labelFontName,
    settings_labels::defaultFontName,
    settings_labels::labelLineSpacing,
    "15",
    settings_labels::labelBackground,
    "255",
    "255",
    "255",
    settings_labels::labelText,
    "0",
    "0",
    "0",
    settings_labels::labelTop,
    "5",
    settings_labels::labelBottom,
    "2294",
    settings_labels::labelLeft,
    "5",
    "410",
    "794",
    "1177",
    "1560",
    "1943",
    "2327",
    "2702",
    settings_labels::labelRight,
    "379",
    "784",
    "1167",
    "1550",
    "1934",
    "2317",
    "2700",
    "3062",
};
