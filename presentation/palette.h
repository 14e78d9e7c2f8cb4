// The game's 16 colours from "palette.pal", and the fades of colours 1 to 14.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

void LoadPalette(Game& game);
void FadeIn(Game& game);   // 51 frames, black to the target palette
void FadeOut(Game& game);  // 21 frames, the target palette to black

// The fraction step / steps of a target level, rounded down: the level a fade
// writes at that step.
std::uint8_t FadedLevel(std::int16_t target, std::int16_t step, std::int16_t steps);

}  // namespace ormen
