// veltrana-book's command line: a book and options, in the usual form.
#pragma once

#include "book/settings_text.h"

#include <string>

struct BookOptions {
    std::string bookPath;
    std::string folder;   // empty: beside the book, named after it
    std::string fontPath; // empty: the default font, or a fallback
    int pixelSize = 13;
    std::string codePage; // empty: the one the book's language or encoding chooses
    std::string encoding; // of a plain text; empty: UTF-8 or UTF-16 after a byte order mark
    bool keepLines = false;
    PageSettings page;
};

enum class BookAction { convert, showHelp, showVersion, fail };

// Reads the arguments into options; on fail, problem says what is wrong with them.
BookAction readBookCommandLine(int argc, char** argv, BookOptions& options, std::string& problem);

extern const char* const bookUsage;
