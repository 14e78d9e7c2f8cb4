// The game's 16 colours from "palette.pal" (the fades are in core/fades.h).
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// The largest palette.pal the game reads: the shipped one is some 200 bytes,
// 16 colours of three values after a header; a larger file is refused by its
// size, as a damaged one ("Input past end of file"), before a byte is read.
inline constexpr std::int32_t kLargestPaletteBytes = 64 * 1024;

void LoadPalette(Game& game);

}  // namespace ormen
