// Spans of the time of day, which starts again at 0 at midnight.
#pragma once

#include "platform/machine/display.h"

namespace ormen {

// Seconds from `start` to `now`, also across midnight.
inline float SecondsSince(float start, float now) {
  float elapsed = now - start;
  if (elapsed < 0.0F) elapsed += static_cast<float>(kSecondsPerDay);
  return elapsed;
}

}  // namespace ormen
