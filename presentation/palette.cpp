#include "presentation/palette.h"

#include <cstdint>

#include "core/fades.h"

namespace ormen {

namespace {

// A register level from a palette file value of 0 to 255. Nothing is range
// tested: whatever the file holds is divided and kept.
std::int16_t RegisterLevel(std::int16_t value) {
  return static_cast<std::int16_t>(FloorDivide(value, 4));
}

}  // namespace

void LoadPalette(Game& game) {
  Files& files = game.files;
  const std::int16_t number = files.FreeFileNumber();
  files.OpenFile(Cp437("palette.pal"), number, FileMode::ModeInput, -1, kLargestPaletteBytes);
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

}  // namespace ormen
