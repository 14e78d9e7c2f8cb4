// The game's 16 colours from "palette.pal" (the fades are in core/fades.h).
#pragma once

#include "core/game.h"

namespace ormen {

void LoadPalette(Game& game);

}  // namespace ormen
