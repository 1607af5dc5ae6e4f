#include "book_text/hyphenation.h"

std::string patternFolder() {
    return "/usr/share/hyphen";
}

std::string missingPatternsAdvice(const std::string& language) {
    // Debian's packages are named by language, English and Portuguese also by region.
    const std::string primary = language.substr(0, language.find('-'));
    std::string package = primary;
    if (primary == "en")
        package = language.rfind("en-us", 0) == 0 || language == "en" ? "en-us" : "en-gb";
    else if (primary == "pt")
        package = language.rfind("pt-br", 0) == 0 ? "pt-br" : "pt-pt";
    return "install the Debian package hyphen-" + package + " where there is one";
}
