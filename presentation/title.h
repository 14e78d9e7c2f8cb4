// The opening colour show in 320x200x256 and the banner of the game screen.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// The largest picture file (vilbor.img, 2.img) the game reads: the shipped
// ones are 1692 and 130 bytes, a line of digits a row; a larger file is
// refused by its size, as a damaged one ("Input past end of file"), before a
// byte of it is read.
inline constexpr std::int32_t kLargestPictureBytes = 64 * 1024;

void PlayTitleSequence(Game& game);
// The banner of the game screen alone, as the title sequence leaves it.
void DrawTitleBanner(Game& game);
// The screen and colours the title sequence ends on, at once and without
// its show (after LoadPalette): for a run that comes back from a kept game
// watched.
void ShowTitleSequenceEnd(Game& game);

}  // namespace ormen
