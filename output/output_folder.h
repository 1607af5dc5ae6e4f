// The output folder: each run writes its pages into a new folder of its own, the first name
// that can be created among "100_PANA" to "998_PANA", which suits viewers that browse
// camera-style folders.
#pragma once

#include "fileio/short_string.h"

#include <cstdint>

constexpr int32_t firstFolderNumber = 100;
constexpr int32_t endFolderNumber = 999; // never tried: the search stops before it

// The number in three digits followed by "_PANA".
void composeFolderName(int32_t folderNumber, char (&name)[9]);

// Creates the first free folder and makes it the current directory. When no name is free the
// run ends with the code of the last failed creation: an earlier run's pages are never
// overwritten.
void enterOutputFolder();
// The name of the folder the run entered; empty before the first page.
const char* enteredOutputFolder();
