// The settings file "namn.dat": the recent names and the Difficulty.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// The largest namn.dat the game reads: as saved it is five quoted names and a
// number, some hundred bytes; a larger file is refused by its size, as a
// damaged one ("Input past end of file"), before a byte of it is read.
inline constexpr std::int32_t kLargestSettingsBytes = 4096;

void LoadSettings(Game& game);
void SaveSettings(Game& game);
// The range test of start-up: a Difficulty below 1 or above 5 becomes 2.
void EnsureValidDifficulty(Game& game);

}  // namespace ormen
