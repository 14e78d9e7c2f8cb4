// The highscore table of the current Difficulty in the side panel.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void ShowHighscores(Game& game);
void HighscoreRow(Game& game, std::int16_t slot);

}  // namespace ormen
