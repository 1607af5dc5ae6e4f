#include "common/console_program.h"

#include <csignal>

ConsoleProgram::ConsoleProgram(int argc, char** argv) {
    // Beyond a file-size limit a write fails with EFBIG, which the program reports (and then
    // removes its temporary file), rather than ending it without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int i = 0; i < argc; ++i)
        arguments_.emplace_back(argv[i]);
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
