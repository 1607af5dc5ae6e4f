/*
 * Turns argv into a BookOptions and a BookAction in two passes. First a getopt_long loop checks
 * each option's value as it comes and stores it, with flags for what was named outright; then,
 * once the order of the options no longer matters, the combinations and the books are checked.
 * applyPageChoice comes last and fills what was left open from the device preset or the page size.
 * The small readers return false on a bad value, and readBookCommandLine puts the message for it
 * into problem and stops at the first mistake.
 */
#include "book/command_line.h"

#include "book/device_presets.h"
#include "common/command_options.h"

#include <cerrno>
#include <cstdlib>
#include <getopt.h>
#include <strings.h>

// The ranges, defaults and device names in this text are written out by hand, so a change to the
// limits below, to BookOptions or to the preset table has to be made here as well.
const char* const bookUsage =
    "Usage: veltrana-book [OPTION]... BOOK...\n"
    "Turns a book into pages in one go: makes a folder for it, writes there a strip font, the\n"
    "text and a settings file that fit together, and runs veltrana in it. The pages go into\n"
    "FOLDER/100_PANA. BOOK is a plain text (UTF-8, UTF-16 with a byte order mark, or the\n"
    "encoding --from names), a FictionBook 2 file (also zipped), an EPUB or an HTML book.\n"
    "Several books are made one after another, each in its folder; a folder given stands for\n"
    "the books in it (.epub .fb2 .fb2.zip .html .htm .xhtml .txt, also .gz).\n"
    "\n"
    "  -o, --output=FOLDER     the folder to make for one book (default: beside the book,\n"
    "                          named after it without its extensions); an existing folder\n"
    "                          must be empty or one that veltrana-book made for that book,\n"
    "                          which it empties first\n"
    "      --font=FILE         TrueType or OpenType font (default PT Serif)\n"
    "  -s, --size=PIXELS       pixel size of the font (default 13)\n"
    "  -c, --codepage=NAME     code page of the font and the text, as iconv names it\n"
    "                          (WINDOWS-1251, CP1252, WINDOWS-1250, KOI8-R, ...); default:\n"
    "                          the one the book's language or its text's encoding wants,\n"
    "                          else WINDOWS-1251\n"
    "      --format=FORMAT     BMP, PNG, JPEG, or JPEG=QUALITY or \"JPEG QUALITY\" (1 to 100)\n"
    "                          pages (default BMP; JPEG with --device or --page)\n"
    "      --columns=N         columns a page, 1 to 8 (default 8); fewer are wider\n"
    "      --device=NAME       pages for a device: its page size, font size, columns and\n"
    "                          margins, JPEG; NAME is camera, frame, frame-wide, tv, tv-4k,\n"
    "                          phone or ereader; --device list shows them\n"
    "      --page=WxH          pages of W x H pixels (64 to 4096 each, e.g. 1366x768), the\n"
    "                          font, margins and columns to fit, JPEG (default 3072x2304)\n"
    "      --ragged            leave the lines' right ends ragged (no JUSTIFY)\n"
    "      --no-hyphens        break no word at a line's end (no HYPHENS, no hyphenation)\n"
    "  -f, --from=ENCODING     encoding of a plain text, as iconv names it\n"
    "  -k, --keep-lines        make every line of a plain text a paragraph (verse)\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status, the highest of the books': 0 when the pages are written; 2 when the book, the\n"
    "font or the options are refused, and then a folder it made is removed again; 4 when the\n"
    "conversion fails, and then what was written stays.\n";

namespace {

// Values for long options that have no letter. They begin at 1000, above every character code, so
// that none can be taken for a short option or for the ':' and '?' that getopt_long returns.
enum : int {
    fontOption = 1000,
    formatOption,
    columnsOption,
    deviceOption,
    pageOption,
    raggedOption,
    noHyphensOption
};

// With a null third field getopt_long returns the fourth, so a long option and its letter reach
// the same case. Whether an argument is required must agree with the colons in the short option
// string. The row of nulls ends the table. Unambiguous abbreviations are accepted too ("--col"),
// so a new name can make one that worked ambiguous.
const option bookOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"font", required_argument, nullptr, fontOption},
    {"size", required_argument, nullptr, 's'},
    {"codepage", required_argument, nullptr, 'c'},
    {"format", required_argument, nullptr, formatOption},
    {"columns", required_argument, nullptr, columnsOption},
    {"device", required_argument, nullptr, deviceOption},
    {"page", required_argument, nullptr, pageOption},
    {"ragged", no_argument, nullptr, raggedOption},
    {"no-hyphens", no_argument, nullptr, noHyphensOption},
    {"from", required_argument, nullptr, 'f'},
    {"keep-lines", no_argument, nullptr, 'k'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

bool readNumber(const std::string& text, int least, int most, int& value) {
    // strtol would skip blanks and take a sign, so the text has to begin with a digit: "+5" and "
    // 5" are refused. The checks after the call refuse trailing characters ("13px") and numbers
    // too large for a long. The value is left as it was on a refusal.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < least || number > most) return false;
    value = int(number);
    return true;
}

// WIDTHxHEIGHT ("1366x768", x or X), each 64 to 4096.
bool readPageSize(const std::string& text, int& width, int& height) {
    constexpr int least = 64, most = 4096;
    // Splits at the first x; a second one ends up in the height and is refused there, so
    // "64x64x64" fails. The width may already be stored when the height is refused.
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && readNumber(text.substr(0, x), least, most, width) &&
           readNumber(text.substr(x + 1), least, most, height);
}

// Changes ASCII letters alone, whatever the locale; other bytes pass through.
std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// BMP, PNG, JPEG or JPG, letters in either case, the JPEG forms with "=QUALITY" or " QUALITY"
// (as the settings file writes it) or without.
bool readFormat(const std::string& text, PageSettings& page) {
    // Without a separator equals is npos, and substr then takes the whole text as the name.
    // "jpeg=85" gives JPEG and 85; "JPEG=" fails on its empty quality, and "PNG=5" because PNG
    // takes none.
    const size_t equals = text.find_first_of("= ");
    const std::string name = upperCase(text.substr(0, equals));
    // Zero stands for no quality given. Resetting it here keeps the quality of an earlier --format
    // from staying on when a later one replaces it.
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

// The preset or the page size for what the command line left open, and the typesetting.
void applyPageChoice(BookOptions& options) {
    PageSettings& page = options.page;
    int margin = 0;
    int columns = pageColumns;
    int pixelSize = options.pixelSize;
    // No preset has an empty name, so without --device this is null and the next branch is tried.
    if (const DevicePreset* preset = findDevicePreset(options.device)) {
        page.width = preset->width;
        page.height = preset->height;
        margin = preset->margin;
        columns = preset->columns;
        pixelSize = preset->pixelSize;
    } else if (options.pageGiven) {
        margin = marginForPage(page.width, page.height);
        // A margin of 0 makes textAreaFor return the camera page's own edges; by the rule of a
        // 32nd this page would get 72 pixels instead.
        if (page.width == cameraPageWidth && page.height == cameraPageHeight) margin = 0;
        pixelSize = fontSizeForPage(page.width, page.height);
        // The count set below is then provisional, to be fitted later to the widths of the text.
        options.columnsFromText = !options.columnsGiven;
    }
    const bool chosenPage = !options.device.empty() || options.pageGiven;
    // The flags decide, not the values: "-s 13" equals the default and must still win over the 28
    // of --device=tv.
    if (!options.sizeGiven) options.pixelSize = pixelSize;
    if (!options.columnsGiven) page.columns = columns;
    if (!options.formatGiven && chosenPage) page.format = PageFormatChoice::jpeg;
    // Needs the final width and height, so it comes after the preset has been applied.
    page.area = textAreaFor(page.width, page.height, margin);
    page.justify = !options.ragged;
    page.hyphens = !options.noHyphens;
    options.hyphenate = !options.noHyphens;
}

} // namespace

// Expects freshly made options: books are appended and flags are set but never cleared. After fail
// the options may be partly filled.
BookAction readBookCommandLine(int argc, char** argv, BookOptions& options, std::string& problem) {
    // Turns off getopt's own messages, since problem carries them. The colon that begins the short
    // option string makes a missing argument come back as ':' rather than '?'.
    opterr = 0;
    optind = 1;
    // getopt_long moves other arguments behind the options (unless POSIXLY_CORRECT is set), so
    // options may follow a book, and the books stand from optind on.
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
            options.sizeGiven = true;
            if (!readNumber(optarg, 1, 1000, options.pixelSize)) {
                problem =
                    std::string("bad size \"") + optarg + "\": give a pixel size from 1 to 1000";
                return BookAction::fail;
            }
            break;
        case 'c':
            // "auto" is stored as empty, the same as no -c, so it also takes back an earlier -c.
            options.codePage = strcasecmp(optarg, "auto") == 0 ? "" : optarg;
            break;
        case formatOption:
            options.formatGiven = true;
            if (!readFormat(optarg, options.page)) {
                problem = std::string("bad page format \"") + optarg +
                          "\": give BMP, PNG, JPEG or JPEG=QUALITY with a quality from 1 to 100";
                return BookAction::fail;
            }
            break;
        case columnsOption:
            options.columnsGiven = true;
            // The message below spells out the upper limit that is checked here as pageColumns;
            // the two have to change together.
            if (!readNumber(optarg, 1, pageColumns, options.page.columns)) {
                problem =
                    std::string("bad number of columns \"") + optarg + "\": give one from 1 to 8";
                return BookAction::fail;
            }
            break;
        case deviceOption:
            options.device = optarg;
            // Returns at once, as help and version do: no book is needed and later arguments are
            // not looked at, though a mistake before it is still reported.
            if (options.device == "list") return BookAction::showDevices;
            if (findDevicePreset(options.device) == nullptr) {
                problem = "unknown device \"" + options.device + "\": give one of " +
                          devicePresetNames() + ", or list";
                return BookAction::fail;
            }
            break;
        case pageOption:
            options.pageGiven = true;
            if (!readPageSize(optarg, options.page.width, options.page.height)) {
                problem = std::string("bad page size \"") + optarg +
                          "\": give WIDTHxHEIGHT, each from 64 to 4096 pixels";
                return BookAction::fail;
            }
            break;
        case raggedOption:
            options.ragged = true;
            break;
        case noHyphensOption:
            options.noHyphens = true;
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
    // Checked after the loop because the two may come in either order.
    if (!options.device.empty() && options.pageGiven) {
        problem = "give --device or --page, not both";
        return BookAction::fail;
    }
    if (optind == argc) {
        problem = "no book given (see --help)";
        return BookAction::fail;
    }
    // Counts arguments, so a single folder of books passes here together with -o.
    if (!options.folder.empty() && argc - optind > 1) {
        problem = "-o names the folder of one book; give one book with it, or leave -o out";
        return BookAction::fail;
    }
    for (int k = optind; k < argc; ++k) {
        if (argv[k][0] == '\0') {
            problem = "the book's file name is empty";
            return BookAction::fail;
        }
        options.books.emplace_back(argv[k]);
    }
    // The checks above leave at least one book, so front() is valid.
    options.bookPath = options.books.front();
    applyPageChoice(options);
    return BookAction::convert;
}
