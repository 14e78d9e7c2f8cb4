// The highscore table of the current Difficulty in the side panel.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// The title and the table read from the Difficulty's file.
void ShowHighscores(Game& game);
// The title and the ten rows of game.highscores as they stand (a replay's).
void ShowHeldHighscores(Game& game);
void HighscoreRow(Game& game, std::int16_t slot);

}  // namespace ormen
