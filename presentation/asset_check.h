// The check, before anything else, that the palette and banner files exist.
#pragma once

#include "core/game.h"

namespace ormen {

void CheckAssets(Game& game);

}  // namespace ormen
