// veltrana-book's command line: a book and options, in the usual form.
#pragma once

#include "book/settings_text.h"

#include <string>
#include <vector>

struct BookOptions {
    std::vector<std::string> books; // as given: books, and folders of books
    std::string bookPath;           // the one being made
    std::string folder;             // empty: beside the book, named after it
    std::string fontPath;           // empty: the default font, or a fallback
    int pixelSize = 13;
    std::string codePage; // empty: the one the book's language or encoding chooses
    std::string encoding; // of a plain text; empty: UTF-8 or UTF-16 after a byte order mark
    bool keepLines = false;
    // What the command line named itself, which a device preset does not change.
    bool sizeGiven = false;
    bool formatGiven = false;
    bool columnsGiven = false;
    std::string device;     // --device NAME, or empty
    bool pageGiven = false; // --page WxH
    bool ragged = false;    // --ragged: no JUSTIFY
    bool noHyphens = false; // --no-hyphens: no HYPHENS and no hyphenation of the text
    // Derived from the above once they are read.
    bool hyphenate = true;        // the text's words get soft hyphens
    bool columnsFromText = false; // chosen for the font's widths over the text (--page)
    PageSettings page;
};

enum class BookAction { convert, showHelp, showVersion, showDevices, fail };

// Reads the arguments into options, the device preset or the page size applied to what the
// command line does not name itself; on fail, problem says what is wrong with them.
BookAction readBookCommandLine(int argc, char** argv, BookOptions& options, std::string& problem);

extern const char* const bookUsage;
