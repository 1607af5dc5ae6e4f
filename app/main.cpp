// veltrana: turns "text.txt" into page images, eight columns a page, in a new output folder.
// It takes no arguments and shows nothing unless a file operation fails.
#include "app/run_sequence.h"

#if defined(_WIN32)
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    runConversion();
}
#else
int main() {
    runConversion();
}
#endif
