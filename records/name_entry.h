// The name entry for a new highscore, with Tab recall of recent names.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void EnterHighscoreName(Game& game, std::int16_t final_score);
void RememberName(Game& game, const Text& name);
void InsertHighscore(Game& game);

}  // namespace ormen
