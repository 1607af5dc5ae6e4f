// The run: read the settings, load the font, flow the text, finish the last page, exit 0.
#pragma once

// Runs the whole conversion in the current directory and ends the process.
[[noreturn]] void runConversion();
