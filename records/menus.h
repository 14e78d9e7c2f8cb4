// The main menu (Spela, Level, Avsluta) and the difficulty menu.
#pragma once

#include "core/game.h"

namespace ormen {

void MainMenu(Game& game);
void ChooseDifficulty(Game& game);

}  // namespace ormen
