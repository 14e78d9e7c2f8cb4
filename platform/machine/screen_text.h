// Text read back from the screen of any Display: each text cell's pixels in
// the frame buffer matched against the current mode's glyphs, or the text
// screen's characters before the first mode switch. The players' bot and the
// tests read the game's words this way, from what is shown alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/display.h"
#include "platform/machine/text.h"

namespace ormen {

// The code page 437 character that the text cell at (row, column), counted
// from 1, shows: a blank for an empty cell or one off the screen, '?' for a
// cell that matches no glyph. Any colour but 0 counts as a set pixel. Glyphs
// that look alike read as the earlier of printable ASCII, then the upper half,
// then the control pictures. On the text screen, the character printed there.
std::uint8_t ScreenCharacter(const Display& display, int row, int column);

// `length` cells from (row, column) as code page 437 bytes.
Text ScreenTextCp437(const Display& display, int row, int column, int length);
// The same as UTF-8.
std::string ScreenText(const Display& display, int row, int column, int length);

}  // namespace ormen
