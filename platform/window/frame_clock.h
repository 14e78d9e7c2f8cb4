// The window's frame clock: frame boundaries at a fixed rate on the monotonic
// clock, slept to with absolute deadlines so the pace does not drift and no
// core is kept busy while the game waits.
#pragma once

#include <cstdint>

namespace ormen {

class FrameClock {
 public:
  // Sleeps until the next frame boundary of `frames_per_second`. The first
  // wait (and the first after Restart) is a boundary itself and returns at
  // once; a change of rate counts on from the last boundary. A wait that
  // comes more than half a frame after its boundary returns at once and
  // counts the frames on from then: the frames missed in a stall are not
  // run back to back, which would show them in a burst.
  void WaitNextFrame(int frames_per_second);
  // The decision of WaitNextFrame alone: at `now` (monotonic nanoseconds),
  // the moment to sleep until; one not after `now` is due at once.
  std::int64_t NextBoundary(std::int64_t now, int frames_per_second);
  // The next wait counts from the moment it is called: for after a pause the
  // game had no part in, such as the window opening.
  void Restart() { rate_ = 0; }

 private:
  std::int64_t epoch_ns_ = 0;  // a past boundary the deadlines are counted from
  std::int64_t frames_ = 0;    // boundaries since epoch_ns_
  int rate_ = 0;               // 0: not started
};

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNanoseconds();

}  // namespace ormen
