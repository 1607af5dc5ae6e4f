// The run: read the settings, load the font, flow the text, write the last page, exit 0.
#pragma once

// Runs the whole conversion in the current directory and ends the process.
[[noreturn]] void runConversion();

// Sets the layout cursor to the top of column 1 of page 1, with the paragraph indent pending.
void startFlowState();
