// Hyphenation of a book's text: where the words may break, written as the code page's soft
// hyphen, and the blanks a line must not break at, as its no-break space.
#pragma once

#include <string>

// What convertBook is asked to do about hyphenation.
struct HyphenationChoice {
    bool enabled = false;
    // The language's tag ("ru", "en-gb"); empty: the book's, else the code page's main
    // language.
    std::string language;
};
