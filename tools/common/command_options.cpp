#include "common/command_options.h"

#include <getopt.h>

namespace {

// The option as it was given: "--from" (without a value after "=") or "-f".
std::string givenOption(char** argv) {
    const std::string given = argv[optind - 1];
    if (given.rfind("--", 0) == 0) return given.substr(0, given.find('='));
    return std::string("-") + char(optopt);
}

} // namespace

std::string optionProblem(int option, char** argv) {
    if (option == ':') return "option '" + givenOption(argv) + "' needs a value";
    return "unknown option '" + givenOption(argv) + "' (see --help)";
}

std::string oneBookProblem(int argc) {
    if (argc - optind == 1) return "";
    return optind == argc ? "no book given (see --help)" : "give one book, not several";
}
