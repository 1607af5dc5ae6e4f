// The pages for a screen: veltrana-book's device presets and what --page derives from a page
// size (the font size, the margin, the columns).
#pragma once

#include "book/settings_text.h"

#include <functional>
#include <string>

struct DevicePreset {
    const char* name;
    int width;
    int height;
    int columns;
    int pixelSize;
    int margin;              // pixels around the text; 0: the camera page's own edges
    const char* whatItIsFor; // one line for --device list
};

// camera, frame, frame-wide, tv, tv-4k, phone, ereader.
constexpr int devicePresetCount = 7;
extern const DevicePreset devicePresets[devicePresetCount];

// The preset of that name, or null.
const DevicePreset* findDevicePreset(const std::string& name);
// "camera, frame, ..., ereader".
std::string devicePresetNames();
// What --device list prints: a heading and one line a preset.
std::string devicePresetTable();

// For a page given by its size alone: the font at a 45th of the shorter side (13 pixels at
// least), and a margin of a 32nd of the shorter side.
int fontSizeForPage(int width, int height);
int marginForPage(int width, int height);

// The text area of a page: the camera page's own edges (top 5, bottom 2294, left 5, right 3062)
// when margin is 0, else `margin` pixels free on every side.
TextArea textAreaFor(int width, int height, int margin);

// For a page given by its size: the most columns (of 1 to 8, with page's area and gutters)
// whose full lines hold 55 characters or more, as lineLength(column width) says; when these
// lines hold more than 75, the text area narrows by the same on the left and the right until
// they hold about 70.
void fitColumnsToLines(PageSettings& page,
                       const std::function<double(int columnWidth)>& lineLength);

// The least line spacing for a page read on a screen as it is: a 50th of the shorter side and
// 1.2 em of the font, whichever is more; nothing on the camera page, which is zoomed into.
int leastLineSpacing(int width, int height, int pixelSize);
