/*
 * Turns the argument vector into a TextOptions and tells the caller what to do next. One
 * getopt_long loop, driven by a table of long options and a string of short ones, stores each
 * value as it comes; help, version and a bad option end it at once. Only after the loop are the
 * book operand and the output name checked, since the operand's place is known by then.
 * getopt_long keeps its position and argument in globals, so two calls must not overlap.
 */
#include "book_text/command_line.h"

#include "book_text/book_text.h"
#include "common/command_options.h"

#include <getopt.h>
#include <strings.h>

const char* const textUsage =
    "Usage: veltrana-text [OPTION]... BOOK\n"
    "Writes the text of a book as veltrana reads it: one paragraph a line, in the single-byte\n"
    "code page of the strip font, each line ending in CR LF. BOOK is a plain text (UTF-8,\n"
    "UTF-16 with a byte order mark, the encoding --from names, or a single-byte encoding\n"
    "found from its letters), a FictionBook 2 file (also zipped), an EPUB or an HTML book,\n"
    "any of them also gzip-compressed; the kind is told by the content (and for HTML also by\n"
    "the name).\n"
    "\n"
    "  -o, --output=FILE       text to write (default text.txt)\n"
    "  -c, --codepage=NAME     code page of the strip font, as iconv names it (default\n"
    "                          WINDOWS-1251; also CP1252, CP866, KOI8-R, ISO-8859-5, ...),\n"
    "                          or auto: the one the book's language or encoding wants\n"
    "  -f, --from=ENCODING     encoding of a plain text: UTF-8, UTF-16LE, UTF-16BE or a\n"
    "                          single-byte code page, named as for --codepage (without it,\n"
    "                          one of WINDOWS-1251, KOI8-R, KOI8-U, CP866, ISO-8859-5,\n"
    "                          WINDOWS-1252, WINDOWS-1250, ISO-8859-2 is found)\n"
    "  -k, --keep-lines        make every line of a plain text a paragraph (verse)\n"
    "      --hyphenate[=LANG]  mark the words' break points with the code page's soft\n"
    "                          hyphen, by the patterns of LANG (a tag: ru, uk, en-us,\n"
    "                          en-gb, de, ...), else of the language the book declares,\n"
    "                          else of the code page's main one (WINDOWS-1251: ru,\n"
    "                          CP1252: en); in ru, uk, be, bg, sr and mk also tie a\n"
    "                          one-letter word to the next word and a dash to the word\n"
    "                          before, with the no-break space\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Characters the code page lacks are replaced by their nearest plain forms or by \"?\";\n"
    "a summary on standard error counts them. The book may not be the output file.\n"
    "Not hyphenated: headings, preformatted lines, words with digits, links and mail\n"
    "addresses, abbreviations in capitals, words with soft hyphens of their own (kept).\n"
    "A code page without a soft hyphen (KOI8-R, CP866) gets none.\n"
    "Exit status: 0 when the text is written, 2 when the book or the options are refused;\n"
    "then the output file is left as it was.\n";

namespace {

// The last field is what getopt_long returns, so a long option shares the case of its short form.
// The short-option string lacks 'y', so only --hyphenate reaches that case. Its optional argument
// must be attached: in "--hyphenate ru", ru is an operand, not the language.
const option textOptions[] = {
    {"output", required_argument, nullptr, 'o'},    {"codepage", required_argument, nullptr, 'c'},
    {"from", required_argument, nullptr, 'f'},      {"keep-lines", no_argument, nullptr, 'k'},
    {"hyphenate", optional_argument, nullptr, 'y'}, {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},         {nullptr, 0, nullptr, 0},
};

} // namespace

// After fail, showHelp or showVersion the options may be half filled; only convert promises a book
// path and an output name that is not empty. Of a repeated option the last value counts, but a
// bare --hyphenate keeps the language an earlier --hyphenate=de gave.
TextAction readTextCommandLine(int argc, char** argv, TextOptions& options, std::string& problem) {
    // getopt_long prints nothing itself; the message goes back in `problem`.
    opterr = 0;
    // Scanning restarts at the first argument, whatever an earlier call left in optind.
    optind = 1;
    // The leading colon in the option string makes a missing argument come back as ':' and an
    // unknown option as '?'.
    for (int option;
         (option = getopt_long(argc, argv, ":o:c:f:khV", textOptions, nullptr)) != -1;) {
        switch (option) {
        case 'o':
            options.outputPath = optarg;
            break;
        case 'c':
            options.codePage = optarg;
            // AUTO or Auto is stored as "auto", so that one spelling stands for the choice.
            if (strcasecmp(optarg, autoCodePage) == 0) options.codePage = autoCodePage;
            break;
        case 'f':
            options.encoding = optarg;
            break;
        case 'k':
            options.keepLines = true;
            break;
        case 'y':
            options.hyphenation.enabled = true;
            if (optarg != nullptr) {
                options.hyphenation.language = languageTag(optarg);
                if (options.hyphenation.language.empty()) {
                    problem = std::string("--hyphenate=") + optarg +
                              ": no language tag (ru, uk, en-us, en-gb, de, ...)";
                    return TextAction::fail;
                }
            }
            break;
        case 'h':
            // Returns before the operands are checked, so --help works without a book.
            return TextAction::showHelp;
        case 'V':
            return TextAction::showVersion;
        default: // ':' or '?'
            problem = optionProblem(option, argv);
            return TextAction::fail;
        }
    }
    problem = oneBookProblem(argc);
    if (!problem.empty()) return TextAction::fail;
    // argv[optind] is read only once oneBookProblem has found nothing wrong with the operands.
    options.bookPath = argv[optind];
    // The default is not empty, so this catches an explicit --output= or -o "".
    if (options.outputPath.empty()) {
        problem = "the output file name is empty";
        return TextAction::fail;
    }
    return TextAction::convert;
}
