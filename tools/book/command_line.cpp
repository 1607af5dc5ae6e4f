#include "book/command_line.h"

#include "common/command_options.h"

#include <cerrno>
#include <cstdlib>
#include <getopt.h>
#include <strings.h>

const char* const bookUsage =
    "Usage: veltrana-book [OPTION]... BOOK\n"
    "Turns a book into pages in one go: makes a folder for it, writes there a strip font, the\n"
    "text and a settings file that fit together, and runs veltrana in it. The pages go into\n"
    "FOLDER/100_PANA. BOOK is a plain text (UTF-8, UTF-16 with a byte order mark, or the\n"
    "encoding --from names), a FictionBook 2 file (also zipped), an EPUB or an HTML book.\n"
    "\n"
    "  -o, --output=FOLDER     the folder to make (default: beside the book, named after it\n"
    "                          without its extensions); an existing folder must be empty or\n"
    "                          one that veltrana-book made, which it empties first\n"
    "      --font=FILE         TrueType or OpenType font (default PT Serif)\n"
    "  -s, --size=PIXELS       pixel size of the font (default 13)\n"
    "  -c, --codepage=NAME     code page of the font and the text, as iconv names it\n"
    "                          (WINDOWS-1251, CP1252, WINDOWS-1250, KOI8-R, ...); default:\n"
    "                          the one the book's language or its text's encoding wants,\n"
    "                          else WINDOWS-1251\n"
    "      --format=FORMAT     BMP, PNG, JPEG or JPEG=QUALITY (1 to 100) pages (default BMP)\n"
    "      --columns=N         columns a page, 1 to 8 (default 8); fewer are wider\n"
    "  -f, --from=ENCODING     encoding of a plain text, as iconv names it\n"
    "  -k, --keep-lines        make every line of a plain text a paragraph (verse)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the pages are written; 2 when the book, the font or the options are\n"
    "refused, and then a folder it made is removed again; 4 when the conversion fails, and\n"
    "then what was written stays.\n";

namespace {

enum : int { fontOption = 1000, formatOption, columnsOption };

const option bookOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"font", required_argument, nullptr, fontOption},
    {"size", required_argument, nullptr, 's'},
    {"codepage", required_argument, nullptr, 'c'},
    {"format", required_argument, nullptr, formatOption},
    {"columns", required_argument, nullptr, columnsOption},
    {"from", required_argument, nullptr, 'f'},
    {"keep-lines", no_argument, nullptr, 'k'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

bool readNumber(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < least || number > most) return false;
    value = int(number);
    return true;
}

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// BMP, PNG, JPEG or JPG, letters in either case, the JPEG forms with "=QUALITY" or without.
bool readFormat(const std::string& text, PageSettings& page) {
    const size_t equals = text.find('=');
    const std::string name = upperCase(text.substr(0, equals));
    page.jpegQuality = 0;
    if (name == "BMP" || name == "PNG") {
        page.format = name == "BMP" ? PageFormatChoice::bmp : PageFormatChoice::png;
        return equals == std::string::npos;
    }
    if (name != "JPEG" && name != "JPG") return false;
    page.format = PageFormatChoice::jpeg;
    return equals == std::string::npos ||
           readNumber(text.substr(equals + 1), 1, 100, page.jpegQuality);
}

} // namespace

BookAction readBookCommandLine(int argc, char** argv, BookOptions& options, std::string& problem) {
    opterr = 0;
    optind = 1;
    for (int option;
         (option = getopt_long(argc, argv, ":o:s:c:f:khV", bookOptions, nullptr)) != -1;) {
        switch (option) {
        case 'o':
            options.folder = optarg;
            if (options.folder.empty()) {
                problem = "the output folder name is empty";
                return BookAction::fail;
            }
            break;
        case fontOption:
            options.fontPath = optarg;
            if (options.fontPath.empty()) {
                problem = "the font file name is empty";
                return BookAction::fail;
            }
            break;
        case 's':
            if (!readNumber(optarg, 1, 1000, options.pixelSize)) {
                problem =
                    std::string("bad size \"") + optarg + "\": give a pixel size from 1 to 1000";
                return BookAction::fail;
            }
            break;
        case 'c':
            options.codePage = strcasecmp(optarg, "auto") == 0 ? "" : optarg;
            break;
        case formatOption:
            if (!readFormat(optarg, options.page)) {
                problem = std::string("bad page format \"") + optarg +
                          "\": give BMP, PNG, JPEG or JPEG=QUALITY with a quality from 1 to 100";
                return BookAction::fail;
            }
            break;
        case columnsOption:
            if (!readNumber(optarg, 1, pageColumns, options.page.columns)) {
                problem =
                    std::string("bad number of columns \"") + optarg + "\": give one from 1 to 8";
                return BookAction::fail;
            }
            break;
        case 'f':
            options.encoding = optarg;
            break;
        case 'k':
            options.keepLines = true;
            break;
        case 'h':
            return BookAction::showHelp;
        case 'V':
            return BookAction::showVersion;
        default: // ':' or '?'
            problem = optionProblem(option, argv);
            return BookAction::fail;
        }
    }
    problem = oneBookProblem(argc);
    if (!problem.empty()) return BookAction::fail;
    options.bookPath = argv[optind];
    if (options.bookPath.empty()) {
        problem = "the book's file name is empty";
        return BookAction::fail;
    }
    return BookAction::convert;
}
