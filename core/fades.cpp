/*
 * Both fades recompute each level from game.palette and write only the display's registers, so the
 * stored target stays intact for the next fade.
 */
#include "core/fades.h"

namespace ormen {

namespace {

constexpr std::int16_t kFirstFadedColour = 1;
constexpr std::int16_t kLastFadedColour = 14;

// Writes colours 1 to 14 at the fraction step / steps of the target palette.
void WriteFadeStep(Game& game, std::int16_t step, std::int16_t steps) {
  for (std::int16_t c = kFirstFadedColour; c <= kLastFadedColour; ++c) {
    const PaletteEntry& target = game.palette[static_cast<std::size_t>(c)];
    game.display.WriteColourRegister(c, FadedLevel(target.red, step, steps),
                                     FadedLevel(target.green, step, steps),
                                     FadedLevel(target.blue, step, steps));
  }
}

}  // namespace

int FloorDivide(int dividend, int divisor) {
  const int quotient = dividend / divisor;
  // The remainder takes the dividend's sign: -7 by 2 gives -3 remainder -1, so -4. The divisor
  // must be positive.
  return dividend % divisor < 0 ? quotient - 1 : quotient;
}

std::uint8_t FadedLevel(std::int16_t target, std::int16_t step, std::int16_t steps) {
  // Multiplying before dividing keeps the fraction: 63 at step 25 of 50 is 1575 / 50, so 31.
  return static_cast<std::uint8_t>(FloorDivide(target * step, steps));
}

void FadeIn(Game& game) {
  for (std::int16_t step = 0; step <= kFadeInSteps; ++step) {
    game.display.WaitVerticalRetrace();
    WriteFadeStep(game, step, kFadeInSteps);
  }
}

void FadeOut(Game& game) {
  // The counter must be signed, as the loop ends at -1.
  for (std::int16_t step = kFadeOutSteps; step >= 0; --step) {
    game.display.WaitVerticalRetrace();
    WriteFadeStep(game, step, kFadeOutSteps);
  }
}

}  // namespace ormen
