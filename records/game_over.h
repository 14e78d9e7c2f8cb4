// The dialogue after each game: the score, the name entry or "Game Over",
// and the question whether to play again.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void GameOverDialogue(Game& game, std::int16_t final_score);

}  // namespace ormen
