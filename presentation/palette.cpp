#include "presentation/palette.h"

#include <cstdint>

namespace ormen {

namespace {

constexpr std::int16_t kFirstFadedColour = 1;
constexpr std::int16_t kLastFadedColour = 14;
constexpr std::int16_t kFadeInSteps = 50;
constexpr std::int16_t kFadeOutSteps = 20;

// Division rounded down, also for a negative dividend (C++ rounds towards 0).
int FloorDivide(int dividend, int divisor) {
  const int quotient = dividend / divisor;
  return dividend % divisor < 0 ? quotient - 1 : quotient;
}

// A register level from a palette file value of 0 to 255. Nothing is range
// tested: whatever the file holds is divided and kept.
std::int16_t RegisterLevel(std::int16_t value) {
  return static_cast<std::int16_t>(FloorDivide(value, 4));
}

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

std::uint8_t FadedLevel(std::int16_t target, std::int16_t step, std::int16_t steps) {
  return static_cast<std::uint8_t>(FloorDivide(target * step, steps));
}

void LoadPalette(Game& game) {
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  files.OpenFile(Cp437("palette.pal"), number, FileMode::ModeInput);
  // The header: format name, version and colour count, none of them checked.
  for (int field = 0; field < 3; ++field) files.ReadTextField(number);
  for (std::size_t i = 0; i < game.palette.size(); ++i) {
    PaletteEntry& entry = game.palette[i];
    entry.red = RegisterLevel(files.ReadIntegerField(number));
    entry.green = RegisterLevel(files.ReadIntegerField(number));
    entry.blue = RegisterLevel(files.ReadIntegerField(number));
    game.display.WriteColourRegister(static_cast<int>(i), 0, 0, 0);
  }
  files.CloseFile(number);
  const PaletteEntry& ten = game.palette[10];
  game.display.WriteColourRegister(10, static_cast<std::uint8_t>(ten.red),
                                   static_cast<std::uint8_t>(ten.green),
                                   static_cast<std::uint8_t>(ten.blue));
}

void FadeIn(Game& game) {
  for (std::int16_t step = 0; step <= kFadeInSteps; ++step) {
    game.display.WaitVerticalRetrace();
    WriteFadeStep(game, step, kFadeInSteps);
  }
}

void FadeOut(Game& game) {
  for (std::int16_t step = kFadeOutSteps; step >= 0; --step) {
    game.display.WaitVerticalRetrace();
    WriteFadeStep(game, step, kFadeOutSteps);
  }
}

}  // namespace ormen
