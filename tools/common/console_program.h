// The start and end of a console program (veltrana-font, veltrana-text, veltrana-book), the same
// on every platform for the program itself. The Windows build reads the arguments from the
// system as UTF-16, so that a path may hold letters of any script, and hands them on in UTF-8;
// it takes "/?" for "--help"; its lines reach a console in UTF-16 (writeConsoleText); and when the
// program was started from Explorer (a double-click, or a file dropped on it), its console window
// stays open at the end until Enter is pressed, so that its last words can be read; a
// double-click, which gives no argument, gets a few lines saying what to do with the program
// (drop a book on it, for veltrana-book.exe) and exit status 2, without the program's own work.
// The POSIX build takes the arguments as they are and waits for nothing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes UTF-8 text to `stream` (standard output or standard error). On a Windows console the
// text goes through the console's wide call, so that names of any script show as they are
// (the C library's console output takes the bytes for characters of another code page); to a
// file or a pipe, and on POSIX, the bytes go out unchanged.
void writeConsoleText(std::FILE* stream, const std::string& text);

class ConsoleProgram {
  public:
    ConsoleProgram(int argc, char** argv);
    ConsoleProgram(const ConsoleProgram&) = delete;
    ConsoleProgram& operator=(const ConsoleProgram&) = delete;

    int argc() const { return int(arguments_.size()); }
    // The arguments in UTF-8, argv()[argc()] a null pointer, as main's are.
    char** argv() { return pointers_.data(); }

    // Ends the program's work with this exit status: on Windows, waits for Enter when the program
    // has its console to itself and its input is that console, and puts the console's code page
    // back. Returns the status.
    int finish(int status);

  private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    unsigned restoreCodePage_ = 0; // the console's output code page before, 0 for none
};
