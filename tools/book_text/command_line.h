// veltrana-text's command line: a book and options, in the usual form.
#pragma once

#include "book_text/hyphenation.h"

#include <string>

// The code page name that lets the book choose (codePageForBook in book_language.h).
constexpr const char* autoCodePage = "auto";

struct TextOptions {
    std::string bookPath;
    std::string outputPath = "text.txt";
    std::string codePage = "WINDOWS-1251"; // or autoCodePage
    std::string encoding; // of a plain text; empty: UTF-8 or UTF-16 after a byte order mark
    bool keepLines = false;
    HyphenationChoice hyphenation; // --hyphenate[=LANG], its language as a tag
};

enum class TextAction { convert, showHelp, showVersion, fail };

// Reads the arguments into options; on fail, problem says what is wrong with them.
TextAction readTextCommandLine(int argc, char** argv, TextOptions& options, std::string& problem);

extern const char* const textUsage;
