// The opening colour show in 320x200x256 and the banner of the game screen.
#pragma once

#include "core/game.h"

namespace ormen {

void PlayTitleSequence(Game& game);
// The banner of the game screen alone, as the title sequence leaves it.
void DrawTitleBanner(Game& game);

}  // namespace ormen
