// The flow between the screens: the main menu's choices, and games one after
// another with the play-again question between them.
#pragma once

#include "core/game.h"

namespace ormen {

// The main menu until Spela is chosen (Level runs the difficulty menu and
// shows the new table; Avsluta ends the program through the exit sequence).
void MainMenu(Game& game);
// One game from its stage banner to the game-over dialogue; Alt+F4 in play
// ends the program at once.
void PlayOneGame(Game& game);
// Games one after another; never returns.
[[noreturn]] void RunOuterLoop(Game& game);

}  // namespace ormen
