// What the companion programs that take one book say about a command line that getopt_long
// read wrongly, one line each.
#pragma once

#include <string>

// After getopt_long returned ':' (an option without its value) or '?' (an unknown option):
// "option '--from' needs a value", "unknown option '-x' (see --help)".
std::string optionProblem(int option, char** argv);

// Empty when exactly one argument is left after the options, else what is wrong.
std::string oneBookProblem(int argc);
