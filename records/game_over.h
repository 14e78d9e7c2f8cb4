// The dialogue after each game: the score, the name entry or "Game Over",
// and the question whether to play again.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// True when the answer is to play again at once; false for the main menu
// first. Alt+F4 at the question ends the program.
bool GameOverDialogue(Game& game, std::int16_t final_score);

}  // namespace ormen
