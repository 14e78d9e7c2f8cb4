// Spans of the time of day, which starts again at 0 at midnight.
#pragma once

namespace ormen {

inline constexpr float kSecondsPerDay = 86400.0F;

// Seconds from `start` to `now`, also across midnight.
inline float SecondsSince(float start, float now) {
  float elapsed = now - start;
  if (elapsed < 0.0F) elapsed += kSecondsPerDay;
  return elapsed;
}

}  // namespace ormen
