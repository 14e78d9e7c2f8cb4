// The flow between the screens: the main menu's choices, and games one after
// another with the play-again question between them.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// The main menu until Spela is chosen (Level runs the difficulty menu and
// shows the new table; Avsluta ends the program through the exit sequence).
void MainMenu(Game& game);
// The game-over dialogue and where its answer leads: another game at once,
// the main menu first, or the end of the program by Alt+F4.
void FinishGame(Game& game, std::int16_t final_score);
// One game from its stage banner to the game-over dialogue; Alt+F4 in play
// ends the program at once.
void PlayOneGame(Game& game);
// Games one after another; never returns.
[[noreturn]] void RunOuterLoop(Game& game);

}  // namespace ormen
