// The dialogue after each game: the score, the name entry or "Game Over",
// and the question whether to play again.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "records/question_step.h"

namespace ormen {

// The answer to the question "Vill du spela igen?" (never None). The screen
// is faded out after PlayAgain and BackToMenu; QuitAtOnce (Alt+F4) leaves it
// as it is for the end of the program.
QuestionAnswer GameOverDialogue(Game& game, std::int16_t final_score);

}  // namespace ormen
