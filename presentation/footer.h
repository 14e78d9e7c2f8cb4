// The credits footer below the playfield.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/game.h"
#include "platform/machine/translation.h"

namespace ormen {

// The credit line of row 27 (UTF-8, translated), printed so that it ends at
// column 55, right before the trademark glyph.
inline constexpr const char* kCreditLine = Translatable("Ormen - ett ormspel av Ormengänget");
inline constexpr int kCreditLineLastColumn = 55;
// The makers' web address of row 28, 22 characters from column 30.
inline constexpr std::string_view kMakerAddress = "www.ormen-spel.example";

void DrawCreditsFooter(Game& game, const Text& version);
void DrawTrademarkGlyph(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour);

}  // namespace ormen
