// The settings file "namn.dat": the recent names and the Difficulty.
#pragma once

#include "core/game.h"

namespace ormen {

void LoadSettings(Game& game);
void SaveSettings(Game& game);

}  // namespace ormen
