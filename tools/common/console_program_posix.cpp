/*
 * Keeps its own copy of main's arguments; text and exit status pass through unchanged.
 */
#include "common/console_program.h"

ConsoleProgram::ConsoleProgram(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        arguments_.emplace_back(argv[i]);
    // Pointers are taken once all strings are in place, since growing the vector may move them.
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

int ConsoleProgram::finish(int status) {
    return status;
}

void writeConsoleText(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
}
