// The closing animation: a fade-out, the banner sliding down, two white lines
// that grow, close in and shrink to a dot. Esc taken at the check before any
// of its stages skips the rest; any other key taken there is thrown away.
#pragma once

#include "core/game.h"

namespace ormen {

void PlayExitAnimation(Game& game);

}  // namespace ormen
