// The fades of colours 1 to 14 between black and the target palette, which
// every screen uses on its way in and out.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// A fade in writes steps 0 to kFadeInSteps, one a frame; a fade out steps
// kFadeOutSteps down to 0.
inline constexpr std::int16_t kFadeInSteps = 50;
inline constexpr std::int16_t kFadeOutSteps = 20;

void FadeIn(Game& game);   // 51 frames, black to the target palette
void FadeOut(Game& game);  // 21 frames, the target palette to black

// The fraction step / steps of a target level, rounded down: the level a fade
// writes at that step.
std::uint8_t FadedLevel(std::int16_t target, std::int16_t step, std::int16_t steps);

// Division rounded down, also for a negative dividend (C++ rounds towards 0).
int FloorDivide(int dividend, int divisor);

}  // namespace ormen
