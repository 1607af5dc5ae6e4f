/*
 * Turns the command line into a MakerOptions and tells the caller what to do next: make the font,
 * show the help or version, or fail with a one-line problem. readCommandLine walks the options
 * with getopt_long, checks numbers and fixed words as they come, and looks at the font file and
 * output path after the last option. The helpers for error lines read getopt's globals, so they
 * must run right after the call that reported the error.
 */
#include "font_maker/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

// The defaults and ranges told here are plain text; the ranges are enforced in readCommandLine, so
// a change there must be repeated here.
const char* const usageText =
    "Usage: veltrana-font [OPTION]... FONT-FILE\n"
    "Renders a TrueType or OpenType font into a strip font for veltrana: one cell for each\n"
    "byte 32 to 255 of a code page, 1-bit, above a marker row.\n"
    "\n"
    "  -s, --size=PIXELS       pixel size of the font (default 13)\n"
    "  -c, --codepage=NAME     code page of the bytes, as iconv names it (default\n"
    "                          WINDOWS-1251; also CP1252, CP866, KOI8-R, ISO-8859-1 to 15, ...)\n"
    "  -o, --output=FILE       strip font to write (default TimesNewRoman13.mzf)\n"
    "  -r, --render=MODE       mono: the font's hinting for 1-bit output (default);\n"
    "                          mono-autohint: FreeType's autohinter for 1-bit output;\n"
    "                          light: light autohinting, antialiased, then thresholded;\n"
    "                          gray: the font's hinting, antialiased, then thresholded\n"
    "  -t, --threshold=LEVEL   gray level 1 to 255 that counts as ink in the light and gray\n"
    "                          modes (default 128)\n"
    "  -w, --weight=WEIGHT     even: a letter whose ink is off its outline's area by more\n"
    "                          than a fifth is drawn another way (default); rendered:\n"
    "                          every letter as the render mode draws it\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the strip font is written, 2 when it cannot be made; then nothing\n"
    "is left at the output path.\n";

namespace {

// Each long option returns the letter of its short form, so one case in the switch serves both.
// The row of zeros ends the table for getopt_long.
const option longOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"codepage", required_argument, nullptr, 'c'},
    {"output", required_argument, nullptr, 'o'},
    {"render", required_argument, nullptr, 'r'},
    {"threshold", required_argument, nullptr, 't'},
    {"weight", required_argument, nullptr, 'w'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Accepts a whole decimal number from `least` to `most`; on failure `value` keeps what it had.
bool readNumber(const char* text, int least, int most, int& value) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // An empty text leaves `end` at the start, and "13px" leaves it at "p"; both are refused. The
    // range is checked while the number is still a long, before it is narrowed to int.
    if (end == text || *end != '\0' || errno != 0 || number < least || number > most) return false;
    value = int(number);
    return true;
}

// The name must match in full and in lower case; `mode` is untouched when none does.
bool readMode(const char* text, RenderMode& mode) {
    static const struct {
        const char* name;
        RenderMode mode;
    } modes[] = {{"mono", RenderMode::mono},
                 {"mono-autohint", RenderMode::monoAutohint},
                 {"light", RenderMode::light},
                 {"gray", RenderMode::gray}};
    for (const auto& known : modes)
        if (std::strcmp(text, known.name) == 0) {
            mode = known.mode;
            return true;
        }
    return false;
}

std::string unknownOption(char** argv) {
    const char* given = argv[optind - 1];
    // getopt_long leaves optopt at 0 for an unknown long option, which is then quoted as typed. A
    // short one is named by its letter, since several can share one argument, as in "-xy".
    if (optopt != 0 && std::strncmp(given, "--", 2) != 0)
        return std::string("unknown option '-") + char(optopt) + "' (see --help)";
    return std::string("unknown option '") + given + "' (see --help)";
}

std::string missingArgument(char** argv) {
    const char* given = argv[optind - 1];
    // A long option that lacks its value has no "=", so the argument is just its name.
    if (std::strncmp(given, "--", 2) == 0)
        return std::string("option '") + given + "' needs a value";
    return std::string("option '-") + char(optopt) + "' needs a value";
}

} // namespace

// `problem` is set only together with CommandAction::fail. By then `options` may already hold
// values from the options read before the bad one. When an option is repeated, the last one
// counts.
CommandAction readCommandLine(int argc, char** argv, MakerOptions& options, std::string& problem) {
    opterr = 0; // the messages are ours, one line each
    // getopt keeps its place in a global; this starts the reading at the first argument after the
    // program's name.
    optind = 1;
    int option;
    // The leading colon makes a missing value come back as ':' instead of '?', which keeps the two
    // error lines apart.
    while ((option = getopt_long(argc, argv, ":s:c:o:r:t:w:hV", longOptions, nullptr)) != -1) {
        switch (option) {
        case 's':
            if (!readNumber(optarg, 1, 1000, options.pixelSize)) {
                problem =
                    std::string("bad size \"") + optarg + "\": give a pixel size from 1 to 1000";
                return CommandAction::fail;
            }
            break;
        case 'c':
            // The name is not checked here, so an unknown code page passes this function.
            options.codePage = optarg;
            break;
        case 'o':
            options.outputPath = optarg;
            break;
        case 'r':
            if (!readMode(optarg, options.mode)) {
                problem = std::string("unknown render mode \"") + optarg +
                          "\": give mono, mono-autohint, light or gray";
                return CommandAction::fail;
            }
            break;
        case 't':
            if (!readNumber(optarg, 1, 255, options.threshold)) {
                problem =
                    std::string("bad threshold \"") + optarg + "\": give a level from 1 to 255";
                return CommandAction::fail;
            }
            break;
        case 'w':
            // Both words are tested first, so that a misspelt one is refused rather than taken for
            // "rendered".
            if (std::strcmp(optarg, "even") != 0 && std::strcmp(optarg, "rendered") != 0) {
                problem = std::string("unknown weight \"") + optarg + "\": give even or rendered";
                return CommandAction::fail;
            }
            options.evenWeight = std::strcmp(optarg, "even") == 0;
            break;
        case 'h':
            // Ends the reading at once, so no font file is needed. The order matters: "-h -s 0"
            // shows the help, while "-s 0 -h" fails on the size.
            return CommandAction::showHelp;
        case 'V':
            return CommandAction::showVersion;
        case ':':
            problem = missingArgument(argv);
            return CommandAction::fail;
        default:
            problem = unknownOption(argv);
            return CommandAction::fail;
        }
    }
    // From optind on, only arguments that are no options remain; exactly one is wanted.
    if (optind == argc) {
        problem = "no font file given (see --help)";
        return CommandAction::fail;
    }
    if (argc - optind > 1) {
        problem = std::string("more than one font file given: \"") + argv[optind] + "\" and \"" +
                  argv[optind + 1] + "\"";
        return CommandAction::fail;
    }
    options.fontPath = argv[optind];
    // An empty name can be given as "--output=", which getopt_long accepts as a value.
    if (options.outputPath.empty()) {
        problem = "the output file name is empty";
        return CommandAction::fail;
    }
    return CommandAction::make;
}
