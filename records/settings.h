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
// Merged with the file as it is now (records/settings.cpp). While a result
// waits for its name (a save point), the name so far is saved among the
// names, and the next save takes it back.
void SaveSettings(Game& game);
// After a change the settings keep (a Difficulty chosen, a name entered):
// saved now, whole, where the display asks for it (a run that may end with
// no orderly end); elsewhere the orderly end saves them.
void SettingsChanged(Game& game);
// The start's cleanup of what saves of namn.dat and the highscore files cut
// short left (Files::RemoveLeftoverReplacements), under the play
// directory's lock.
void RemoveLeftoverSaves(Game& game);
// The range test of start-up: a Difficulty below 1 or above 5 becomes 2.
void EnsureValidDifficulty(Game& game);

}  // namespace ormen
