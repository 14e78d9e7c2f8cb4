// The main menu (Spela, Level, Avsluta) and the difficulty menu.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// Shows the main menu's entries, fades them in and takes keys until one is
// chosen: kSpela, kLevel or kAvsluta (records/menu_steps.h).
std::int16_t ChooseMainEntry(Game& game);
// The difficulty menu: from its fade-in until a Difficulty is chosen (or the
// one in force kept with Esc), faded out again.
void ChooseDifficulty(Game& game);

}  // namespace ormen
