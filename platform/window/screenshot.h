// Screenshots: the screen as the player sees it, through the colour
// registers, saved as a PNG picture.
#pragma once

#include <string>

#include "platform/machine/display.h"

namespace ormen {

// Writes the current screen as an 8-bit RGB PNG of Width() x Height() pixels
// to `path`. False, and no file, on the text screen (there is no picture)
// or when the file cannot be written.
bool WriteScreenshotPng(const Display& display, const std::string& path);

}  // namespace ormen
