/*
 * Rounds the time left before a frame boundary to whole milliseconds: 16,600,000 ns gives 17.
 */
#include "platform/web/web_pacing.h"

namespace ormen {

int WebSleepMilliseconds(std::int64_t now_ns, std::int64_t boundary_ns) {
  const std::int64_t left = boundary_ns - now_ns;
  // Also catches a boundary already past, where left is negative.
  if (left < kWebEarlyWakeNs) return 0;
  return static_cast<int>((left + 500'000) / 1'000'000);
}

}  // namespace ormen
