/*
 * Cuts a name down to what stands before its first dot, drops trailing blanks and compares the
 * rest with the reserved words.
 */
#include "common/device_names.h"

#include <cstring>

namespace {

// `word` must be in capitals, since only the letters a to z of `text` are raised.
bool sameLetters(const std::string& text, const char* word) {
    if (text.size() != std::strlen(word)) return false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char a = text[k] >= 'a' && text[k] <= 'z' ? char(text[k] - 'a' + 'A') : text[k];
        if (a != word[k]) return false;
    }
    return true;
}

} // namespace

bool isDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (sameLetters(stem, device)) return true;
    if (stem.size() < 4) return false;
    const std::string port = stem.substr(0, 3);
    const std::string number = stem.substr(3);
    if (!sameLetters(port, "COM") && !sameLetters(port, "LPT")) return false;
    // A superscript digit is two bytes in UTF-8. "COM10" leaves "10" and "COM0" leaves "0", so
    // neither is a device.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}
