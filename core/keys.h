// Small keyboard operations shared by the game's screens.
#pragma once

#include "core/game.h"
#include "platform/machine/key_texts.h"

namespace ormen {

// Throws away every waiting key; never waits.
void DrainKeys(Game& game);
// Waits for a key (polling, a frame at a time) and throws it away; an
// extended key is consumed whole.
void WaitForKey(Game& game);

// What a key does in the play loop.
enum class PlayKey { Other, Left, Right, Up, Down, Esc, Enter, AltF4 };
PlayKey DecodePlayKey(const Text& key);

}  // namespace ormen
