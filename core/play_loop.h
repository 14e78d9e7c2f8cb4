// The outer loop (one game per pass) and the play loop (one tick per pass).
#pragma once

#include "core/game.h"

namespace ormen {

// Resets the play state, shows the stage banner, plays one game and runs the
// game-over dialogue.
void PlayOneGame(Game& game);
// The play loop of one game: ticks until a collision or Esc.
void RunPlayLoop(Game& game);
// The outer loop: games one after another, never returns.
[[noreturn]] void RunOuterLoop(Game& game);

}  // namespace ormen
