// The window's frame clock: frame boundaries at a fixed rate on the monotonic
// clock, slept to with absolute deadlines so the pace does not drift and no
// core is kept busy while the game waits.
#pragma once

#include <cstdint>

namespace ormen {

class FrameClock {
 public:
  // Sleeps until the next frame boundary of `frames_per_second`. The first
  // wait (and the first after Restart) counts from now; a change of rate
  // starts the count from the last boundary; after a stall of more than
  // kMaxLateFrames frames the clock starts again from now instead of running
  // the missed frames back to back.
  void WaitNextFrame(int frames_per_second);
  // The next wait counts from the moment it is called: for after a pause the
  // game had no part in, such as the window opening.
  void Restart() { rate_ = 0; }

  static constexpr int kMaxLateFrames = 4;

 private:
  std::int64_t epoch_ns_ = 0;  // a past boundary the deadlines are counted from
  std::int64_t frames_ = 0;    // boundaries since epoch_ns_
  int rate_ = 0;               // 0: not started
};

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNanoseconds();

}  // namespace ormen
