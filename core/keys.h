// Small keyboard operations shared by the game's screens.
#pragma once

#include "core/game.h"

namespace ormen {

// Throws away every waiting key; never waits.
void DrainKeys(Game& game);
// Waits for a key (polling, a frame at a time) and throws it away.
void WaitForKey(Game& game);

}  // namespace ormen
