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

}  // namespace ormen
