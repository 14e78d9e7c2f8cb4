// A colour register's levels, as the VGA keeps them: 6 bits each.
#pragma once

#include <cstdint>

namespace ormen {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A register's 6-bit level as the 8-bit level a screen shows, 63 as 255.
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

}  // namespace ormen
