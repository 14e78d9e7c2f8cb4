// Stage clears and the wall layouts of the stages.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// Foods needed to clear the current stage.
std::int16_t FoodQuota(const Game& game);
// The wall layout of a stage, 0 to 5 (stage 1 has layout 0 too, but a game
// starts without walls).
int WallLayout(std::int16_t stage);

// The stage's number and the prompt for a key, whose second line stands
// from `column` of row 16.
void PrintStageBanner(Game& game, std::int16_t column, std::string_view second_line);

void ClearStage(Game& game);
void BuildWalls(Game& game);

}  // namespace ormen
