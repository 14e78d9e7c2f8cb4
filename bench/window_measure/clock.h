// The clocks the measurement reads, in nanoseconds.
#pragma once

#include <cstdint>
#include <ctime>

namespace ormen::measure {

inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// The sum is built in 64 bits because tv_sec is widened before the multiplication.
inline std::int64_t ClockNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}
inline std::int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }
// Fractions of a nanosecond are cut off; 1.5 gives 1500000000.
inline std::int64_t SecondsNs(double seconds) {
  return static_cast<std::int64_t>(seconds * static_cast<double>(kNsPerSecond));
}
// Counts the calling thread's CPU time only, so sleeping adds nothing.
inline std::int64_t ThreadCpuNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace ormen::measure
