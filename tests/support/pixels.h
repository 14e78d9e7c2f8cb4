// Reading the screen back in the display tests.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace ormen::testing {

// The colour of pixel (x, y), with the coordinates as plain ints.
inline int At(const Display& display, int x, int y) {
  return display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

}  // namespace ormen::testing
