// The closing animation, the settings save and the end of the program.
#pragma once

#include "core/game.h"

namespace ormen {

[[noreturn]] void ExitSequence(Game& game);

}  // namespace ormen
