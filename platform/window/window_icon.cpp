/*
 * Draws the icon from a picture held as text. WindowIconArgb enlarges each character to a square
 * block of pixels, with Colour giving the block's value.
 */
#include "platform/window/window_icon.h"

#include <array>
#include <string_view>

namespace ormen {

namespace {

// '.' is transparent; the rest are the apple's colours.
constexpr std::array<std::string_view, kWindowIconSize> kPicture = {
    "................", ".........gg.....", "........ggg.....", ".......b.g......",
    ".......b........", "...rrrr.rrrr....", "..rWWrrrrrrrr...", ".rWWrrrrrrrrrr..",
    ".rWrrrrrrrrrrr..", ".rrrrrrrrrrrrd..", ".rrrrrrrrrrrrd..", ".rrrrrrrrrrrdd..",
    "..rrrrrrrrrrd...", "..rrrrrrrrrdd...", "...rrrd.rddd....", "................",
};

// The top byte is the alpha: FF is opaque, and any code not listed, '.' among them, comes out
// fully transparent.
constexpr std::uint32_t Colour(char code) {
  switch (code) {
    case 'r':
      return 0xFFD02020;  // the apple
    case 'd':
      return 0xFF901010;  // its shaded side
    case 'W':
      return 0xFFFF9090;  // the light on it
    case 'g':
      return 0xFF30B030;  // the leaf
    case 'b':
      return 0xFF704010;  // the stalk
    default:
      return 0x00000000;
  }
}

}  // namespace

// Dividing a pixel's position by `scale` finds its cell: at scale 4 the pixel at x 40, y 6 reads
// column 10 of row 1, a 'g'. A scale of 0 gives an empty result, as the loops never reach the
// division.
std::vector<std::uint32_t> WindowIconArgb(int scale) {
  const int size = kWindowIconSize * scale;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      pixels[static_cast<std::size_t>(y) * size + x] = Colour(
          kPicture[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)]);
  return pixels;
}

}  // namespace ormen
