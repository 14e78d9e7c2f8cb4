// The opening colour show in 320x200x256 and the banner of the game screen.
#pragma once

#include "core/game.h"

namespace ormen {

void PlayTitleSequence(Game& game);

}  // namespace ormen
