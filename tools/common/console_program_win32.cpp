/*
 * Takes the arguments from the system's UTF-16 command line and sets an attached console to UTF-8.
 * finish undoes that setting, so it has to be called at the end; no destructor does it.
 */
#include "common/console_program.h"
#include "common/wide_text_win32.h"

#include <cstdio>
#include <windows.h>

#include <shellapi.h>

namespace {

// Whether the program has its console to itself: Explorer made the console for it, so the
// window closes as the program ends. Started from a Command Prompt, the prompt shares it.
bool aloneOnConsole() {
    // Two places are enough: with more processes the call returns the number needed, which is not
    // 1 either.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

bool isConsole(DWORD which) {
    // The call fails for a file or a pipe, which is how redirection is noticed.
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

void writeConsoleText(std::FILE* stream, const std::string& text) {
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if ((stream != stdout && stream != stderr) || !isConsole(which)) {
        std::fputs(text.c_str(), stream);
        return;
    }
    // WriteConsoleW bypasses the C library's buffer, so text waiting there must go out first to
    // keep its order.
    std::fflush(stream);
    const std::wstring wide = wideText(text);
    const HANDLE console = GetStdHandle(which);
    for (size_t done = 0; done < wide.size();) {
        DWORD count = 0;
        const DWORD chunk = DWORD(wide.size() - done < 8192 ? wide.size() - done : 8192);
        if (!WriteConsoleW(console, wide.data() + done, chunk, &count, nullptr) || count == 0)
            break;
        done += count;
    }
}

ConsoleProgram::ConsoleProgram(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            std::string argument = utf8Text(wide[i], wcslen(wide[i]));
            // Argument 0, the program's name, is left alone.
            arguments_.push_back(i > 0 && argument == "/?" ? "--help" : argument);
        }
        LocalFree(wide);
    } else {
        for (int i = 0; i < argc; ++i)
            arguments_.emplace_back(argv[i]);
    }
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    // The program's words are UTF-8, names of any script among them.
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
        restoreCodePage_ = GetConsoleOutputCP();
        // Zero leaves finish nothing to put back, either because the console was in UTF-8 already
        // or because the change failed.
        if (restoreCodePage_ == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) restoreCodePage_ = 0;
    }
}

int ConsoleProgram::finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (isConsole(STD_INPUT_HANDLE) && aloneOnConsole()) {
        // The prompt goes to standard error when standard output is redirected, so that it stays
        // out of the output.
        FILE* shown = isConsole(STD_OUTPUT_HANDLE) ? stdout : stderr;
        std::fputs("\nPress Enter to close this window.", shown);
        std::fflush(shown);
        // Drops keys pressed while the program worked; an earlier Enter would otherwise close the
        // window at once.
        FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
        for (int c = std::getchar(); c != EOF && c != '\n';)
            c = std::getchar();
    }
    if (restoreCodePage_ != 0) SetConsoleOutputCP(restoreCodePage_);
    return status;
}
