#include "platform/window/frame_clock.h"

#include <cerrno>
#include <ctime>

namespace ormen {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

void SleepUntil(std::int64_t deadline_ns) {
  if (deadline_ns <= MonotonicNanoseconds()) return;
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadline_ns / kNanosecondsPerSecond);
  deadline.tv_nsec = static_cast<long>(deadline_ns % kNanosecondsPerSecond);
  // A signal (SIGINT, SIGTERM) interrupts the sleep; sleep on to the deadline.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void FrameClock::WaitNextFrame(int frames_per_second) {
  SleepUntil(NextBoundary(MonotonicNanoseconds(), frames_per_second));
}

std::int64_t FrameClock::NextBoundary(std::int64_t now, int frames_per_second) {
  if (rate_ == 0) {
    // Not started: this moment is the first boundary.
    epoch_ns_ = now;
    rate_ = frames_per_second;
    frames_ = 0;
    return now;
  }
  // Deadlines are epoch + n / rate, computed whole, so a rate that does not
  // divide a second (70) gathers no rounding error over a long run.
  auto boundary = [&](std::int64_t n) { return epoch_ns_ + n * kNanosecondsPerSecond / rate_; };
  if (frames_per_second != rate_) {
    epoch_ns_ = boundary(frames_);
    rate_ = frames_per_second;
    frames_ = 0;
  }
  ++frames_;
  const std::int64_t deadline = boundary(frames_);
  if (now - deadline > kNanosecondsPerSecond / rate_ / 2) {
    epoch_ns_ = now;
    frames_ = 0;
    return now;
  }
  return deadline;
}

}  // namespace ormen
