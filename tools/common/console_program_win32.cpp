#include "common/console_program.h"
#include "common/wide_text_win32.h"

#include <cstdio>
#include <cstdlib>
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

// What a console program says when started from Explorer with nothing given (a double-click):
// what to do with it, in place of the line about a missing argument, which would point to
// --help. By the program's own file name; a renamed copy says it in general words.
struct DoubleClickWords {
    const wchar_t* program;
    const char* words;
};
const DoubleClickWords doubleClickWords[] = {
    {L"veltrana-book",
     "To make pages of a book, drop a book on this program: drag an .epub, .fb2,\n"
     ".fb2.zip, .html or .txt file onto veltrana-book.exe in Explorer. Its pages\n"
     "appear in a new folder beside the book.\n"},
    {L"veltrana-text",
     "To write the text of a book for veltrana.exe, drop a book on this program:\n"
     "drag an .epub, .fb2, .fb2.zip, .html or .txt file onto veltrana-text.exe in\n"
     "Explorer. It writes text.txt beside the book. For pages in one go, drop the\n"
     "book on veltrana-book.exe instead.\n"},
    {L"veltrana-font",
     "To make a strip font, drop a TrueType or OpenType font file (.ttf, .otf) on\n"
     "this program in Explorer: it writes TimesNewRoman13.mzf (13 pixels, for\n"
     "Windows-1251) beside the font. For another size or code page, run it in a\n"
     "Command Prompt: \"veltrana-font.exe /?\" lists the options.\n"},
};

// The words for this program, found by the name of its file without ".exe".
const char* wordsForThisProgram() {
    wchar_t path[4096];
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    if (length == 0 || length >= 4096) return nullptr;
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at != 0; ++at)
        if (*at == L'\\' || *at == L'/') name = at + 1;
    std::wstring stem(name);
    if (stem.size() > 4 && _wcsicmp(stem.c_str() + stem.size() - 4, L".exe") == 0)
        stem.resize(stem.size() - 4);
    for (const DoubleClickWords& known : doubleClickWords)
        if (_wcsicmp(stem.c_str(), known.program) == 0) return known.words;
    return nullptr;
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
        if (restoreCodePage_ == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) restoreCodePage_ = 0;
    }
    // A double-click: nothing given, on a console of the program's own.
    if (arguments_.size() == 1 && isConsole(STD_INPUT_HANDLE) && aloneOnConsole()) {
        const char* words = wordsForThisProgram();
        writeConsoleText(stdout, words != nullptr
                                     ? words
                                     : "Drop a file on this program in Explorer, or run it in a\n"
                                       "Command Prompt: /? lists its options.\n");
        std::exit(finish(2));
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
