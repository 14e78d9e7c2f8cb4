// The name entry for a new highscore, with Tab recall of recent names.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void EnterHighscoreName(Game& game, std::int16_t final_score);
// Makes `name` the most recent of the names, and one this run entered.
void RememberName(Game& game, const Text& name);
// The same on any list of recent names (a settings save merges with it).
void RememberName(RecentNames& names, const Text& name);
void InsertHighscore(Game& game);
// Puts slot 11's result into the table as its file holds it now (another
// game in the play directory may have saved since this one read it) and
// saves it, the directory locked from the reading to the end of the save.
void SaveNewHighscore(Game& game);

}  // namespace ormen
