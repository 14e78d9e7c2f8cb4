// The closing animation, the settings save and the end of the program.
#pragma once

#include "core/game.h"

namespace ormen {

[[noreturn]] void ExitSequence(Game& game);
// The end by Alt+F4: a fade-out and the settings save, without the animation.
[[noreturn]] void QuitAtOnce(Game& game);

}  // namespace ormen
