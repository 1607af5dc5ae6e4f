// veltrana: turns "text.txt" into page images, eight columns a page, in a new output folder.
// It shows nothing unless a file operation fails. On Linux it knows two options of the command
// line, --help and --version, which print and exit touching no file. An argument naming a book
// or a folder (a book dropped on the program) is refused before any file is touched; any other
// argument is ignored.
#include "app/run_sequence.h"
#include "fileio/platform.h"

#if defined(_WIN32)
#include <windows.h>
// Two entry points, one compiled per platform, hand the program's arguments to the platform layer
// and then start the conversion. The order matters: runConversion looks at the kept arguments
// through platform::argumentCount before it reads the settings, so they have to be stored by then.
// It is declared noreturn and ends the process itself, so control doesn't come back to either
// entry point and neither returns a value after it. Only the non-Windows one looks for options
// first, and it returns before anything is kept or run when it finds one.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The count of 0 doesn't mean that there are no arguments; this entry point has no argv to
    // pass on.
    platform::keepArguments(0, nullptr); // read from the system, in UTF-16
    runConversion();
}
#else
#include <cstdio>
#include <cstring>

namespace {

// The adjacent literals join into one string, so each output line needs its own \n. The figures
// are typed in, not built from constants: 3072 x 2304 and the 8 columns also stand in
// app/records.h, and a change there must be repeated here.
const char usage[] =
    "Usage: veltrana [--help | --version]\n"
    "Turns \"text.txt\" of the current directory into page images: single-byte text, a CR\n"
    "ending each paragraph, laid out in columns with the strip font that \"veltrana.ini\" names,\n"
    "each page an 8-bit BMP of 3072 x 2304 pixels (or lines 42-43's size) in a new folder\n"
    "\"100_PANA\" to \"998_PANA\" (\"P1000001.bmp\", ...). Without \"veltrana.ini\" it writes one\n"
    "with the default settings.\n"
    "Line 36 of \"veltrana.ini\", when there, may ask for PNG or JPEG pages: BMP, PNG or JPEG\n"
    "followed by a blank and a quality (\"JPEG 75\"); another first word there is a note, but one\n"
    "like \"JPEG90\", \"PNG;\" or \"WEBP\" is refused.\n"
    "An argument naming an existing file other than \"text.txt\", \"veltrana.ini\" and a strip\n"
    "font (.mzf), or a folder other than the current one (a book dropped on the program), is\n"
    "refused with code 87 before any file is touched: books go to veltrana-book. Other\n"
    "arguments are ignored. On a terminal, standard error shows the pages written and,\n"
    "at the end, how many went into which folder (\"23 pages in 100_PANA\").\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The settings in \"veltrana.ini\", by line (label lines between them are never read):\n"
    "  line 2       font file name, 1 to 255 chars\n"
    "  line 4       line spacing in pixels, 0 to 65535\n"
    "  lines 6-8    background colour, blue green red, 0 to 255 each\n"
    "  lines 10-12  text colour, blue green red, 0 to 255 each\n"
    "  line 14      top row of the first line, 0 to height-1\n"
    "  line 16      lowest row a line's marker row may reach, 0 to height\n"
    "  lines 18-25  left x of columns 1 to 8, 0 to width-1\n"
    "  lines 27-34  right x of columns 1 to 8, left x to width-1\n"
    "  line 36      page format BMP, PNG or JPEG with a quality of 1 to 100 (optional)\n"
    "  line 38      columns on a page, 1 to 8 (optional)\n"
    "  line 40      typesetting: JUSTIFY and HYPHENS, either or both (optional), for texts\n"
    "               whose 0xA0 and 0xAD are the no-break space and the soft hyphen (the\n"
    "               Windows code pages, ISO-8859)\n"
    "  line 42      page width in pixels, 64 to 4096 (optional, with line 43; 3072)\n"
    "  line 43      page height in pixels, 64 to 4096 (optional, with line 42; 2304)\n"
    "Ink off the page is cut at its edge.\n"
    "\n"
    "Exit status: 0 after a complete run; 4 after a run error, reported on standard error as\n"
    "\"Error!\", \"RunError #CODE at LOCATION\" and a line saying what failed.\n"
    "Codes: 2 3 5 31 32 112 183 from the system; 87 100 106 107 108 109 110 156 veltrana's\n"
    "own; 200 216 processor faults. veltrana(1) tells every setting and code. A \"text.txt\"\n"
    "in UTF-8 or UTF-16 is refused with code 110 (UTF-8 without a byte order mark when its\n"
    "first 64 KiB are valid UTF-8 with 16 multi-byte characters or more): convert the book\n"
    "with veltrana-text or veltrana-book. A \"veltrana.ini\" saved as UTF-16 (a UTF-16 byte\n"
    "order mark, or a zero byte in every second place of line 1) is refused with code 106:\n"
    "save it as ANSI; a UTF-8 byte order mark there does no harm.\n";

} // namespace

int main(int argc, char** argv) {
    // The whole line is searched before any argument is kept, so an option counts in any position:
    // "book.fb2 --version" prints the version and the book isn't refused. Of two options the first
    // wins.
    for (int i = 1; i < argc; ++i) {
        // The match is exact, case included; "--HELP" or "--help=1" goes on to the run as an
        // ordinary argument.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("veltrana %s\n", VELTRANA_VERSION);
            return 0;
        }
    }
    // Skips argv[0], the program's own name, so that the check for books given as arguments
    // doesn't meet the program file.
    platform::keepArguments(argc - 1, argv + 1);
    runConversion();
}
#endif
