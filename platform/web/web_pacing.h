// How the page sleeps to a frame's boundary. The browser's timers take whole
// milliseconds and fire late rather than early, and a short one that follows
// another may be held back to 4 ms; so the page sleeps the boundary's
// distance rounded to the nearest millisecond once, and a wake within a
// millisecond before the boundary counts as the boundary. The frames stay
// exact on average, for the boundaries themselves are absolute
// (platform/window/frame_clock.h); only a frame's moment moves, by at most
// that millisecond. Pure, so it is tested natively.
#pragma once

#include <cstdint>

namespace ormen {

// A wake this close before its boundary is taken as the boundary.
inline constexpr std::int64_t kWebEarlyWakeNs = 1'000'000;

// The milliseconds to sleep at `now_ns` for the boundary at `boundary_ns`;
// 0 when the boundary has come.
int WebSleepMilliseconds(std::int64_t now_ns, std::int64_t boundary_ns);

}  // namespace ormen
