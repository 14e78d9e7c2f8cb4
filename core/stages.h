// Stage clears and the wall layouts of the stages.
#pragma once

#include "core/game.h"

namespace ormen {

void ClearStage(Game& game);
void BuildWalls(Game& game);

}  // namespace ormen
