// The credits footer below the playfield.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void DrawCreditsFooter(Game& game, const Text& version);
void DrawTrademarkGlyph(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour);

}  // namespace ormen
