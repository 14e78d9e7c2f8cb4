// The two ends of the program a player chooses: Avsluta in the main menu and
// Alt+F4. Both save the settings before the program ends.
#pragma once

#include "core/game.h"

namespace ormen {

// The closing animation, the settings save, a last 0.3-second pause, and
// the end with status 0.
[[noreturn]] void ExitSequence(Game& game);
// The end by Alt+F4: a fade-out and the settings save, without the animation.
[[noreturn]] void QuitAtOnce(Game& game);

}  // namespace ormen
