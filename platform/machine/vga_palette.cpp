#include "platform/machine/vga_palette.h"

#include <cstddef>
#include <cstdint>

namespace ormen {
namespace {

constexpr std::array<Rgb, 16> kStandardColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> kGreyRamp = {0,  5,  8,  11, 14, 17, 20, 24,
                                                    28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of one hue circle, from its weakest to its strongest
// component: three intensities, each in full, medium and low saturation.
using Levels = std::array<std::uint8_t, 5>;
constexpr std::array<Levels, 9> kHueCircles = {{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

constexpr int kHuesPerCircle = 24;

// Hue h (0 = blue) of a circle: the circle runs blue, magenta, red, yellow,
// green, cyan and back, one component moving a level at a time.
Rgb Hue(const Levels& level, int h) {
  // Each sixth of the circle moves one component over four steps.
  const int sixth = h / 4;
  const int step = h % 4;
  const std::uint8_t low = level[0];
  const std::uint8_t high = level[4];
  const std::uint8_t rising = level[static_cast<std::size_t>(step)];
  const std::uint8_t falling = level[static_cast<std::size_t>(4 - step)];
  switch (sixth) {
    case 0:
      return {rising, low, high};  // red comes up
    case 1:
      return {high, low, falling};  // blue goes down
    case 2:
      return {high, rising, low};  // green comes up
    case 3:
      return {falling, high, low};  // red goes down
    case 4:
      return {low, high, rising};  // blue comes up
    default:
      return {low, falling, high};  // green goes down
  }
}

}  // namespace

std::array<Rgb, 256> DefaultColourRegisters() {
  std::array<Rgb, 256> registers{};
  std::size_t index = 0;
  for (const Rgb& colour : kStandardColours) registers[index++] = colour;
  for (std::uint8_t grey : kGreyRamp) registers[index++] = {grey, grey, grey};
  for (const Levels& circle : kHueCircles) {
    for (int h = 0; h < kHuesPerCircle; ++h) registers[index++] = Hue(circle, h);
  }
  // The remaining eight stay black.
  return registers;
}

}  // namespace ormen
