/*
 * Turns the system clock into local seconds since midnight: 13:30:05.25 gives 48605.25.
 */
#include "platform/window/wall_clock.h"

#include <ctime>

namespace ormen {

double LocalSecondsOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const int seconds = local.tm_sec < 60 ? local.tm_sec : 59;  // a leap second
  // Cut off, not rounded, so the fraction never passes 0.99.
  const long hundredths = now.tv_nsec / 10'000'000;
  return (local.tm_hour * 60 + local.tm_min) * 60 + seconds + hundredths / 100.0;
}

}  // namespace ormen
