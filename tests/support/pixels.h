// Reading the screen back in the display tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/display.h"

namespace ormen::testing {

// The colour of pixel (x, y), with the coordinates as plain ints.
inline int At(const Display& display, int x, int y) {
  return display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// The playfield's pixels (frame and interior, (45, 81) to (355, 381)) as
// the frame buffer holds them, row by row.
inline std::vector<std::uint8_t> PlayfieldPixels(const Display& display) {
  std::vector<std::uint8_t> pixels;
  const auto frame = display.FrameBuffer();
  for (int y = 81; y <= 381; ++y)
    for (int x = 45; x <= 355; ++x)
      pixels.push_back(frame[static_cast<std::size_t>(y * display.Width() + x)]);
  return pixels;
}

}  // namespace ormen::testing
