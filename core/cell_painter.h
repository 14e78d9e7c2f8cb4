// Everything drawn into one playfield cell: erase, food picture, head wipe;
// the food pictures, the placing of food and the wall cells.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

inline constexpr std::int16_t kEraseMode = 0;
inline constexpr std::int16_t kFoodMode = 20;
inline constexpr std::int16_t kHeadColourBase = 12;

void CellPainter(Game& game, std::int16_t x, std::int16_t y, std::int16_t mode,
                 std::int16_t direction);
// The shading colour of a head pixel.
std::int16_t HeadShade(std::int16_t base, std::int16_t px, std::int16_t py);
void ReadSprites(Game& game);
// Places the next food on a random free cell and draws it. When no cell is
// free, no food is placed: the food position is (0, 0) and nothing is drawn.
void PlaceFood(Game& game);
void WallBlock(Game& game, std::int16_t column, std::int16_t row);

}  // namespace ormen
