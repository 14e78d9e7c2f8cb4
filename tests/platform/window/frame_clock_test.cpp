// The window's frame clock as a rule of time: the first boundary at once, then
// one every 1/60 s or 1/70 s with no drift, a rate change counted on from the
// last boundary, a late frame absorbed and a stall not caught up in a burst.
#include "platform/window/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ormen {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(FrameClock, TheFirstBoundaryIsAtOnceAndTheNextOnesOnAGrid) {
  FrameClock clock;
  const std::int64_t start = 5 * kSecond;
  EXPECT_EQ(clock.NextBoundary(start, 60), start);
  // Woken on time each frame, plus a little work before the next wait.
  std::int64_t boundary = start;
  for (int n = 1; n <= 600; ++n) {
    boundary = clock.NextBoundary(boundary + 300'000, 60);
    ASSERT_EQ(boundary, start + n * kSecond / 60) << n;
  }
}

TEST(FrameClock, SeventyFramesASecondGatherNoRoundingError) {
  FrameClock clock;
  std::int64_t boundary = clock.NextBoundary(0, 70);
  for (int n = 0; n < 70 * 600; ++n) boundary = clock.NextBoundary(boundary, 70);
  EXPECT_EQ(boundary, 600 * kSecond) << "ten minutes of 70 frames a second";
}

TEST(FrameClock, ARateChangeCountsOnFromTheLastBoundary) {
  FrameClock clock;
  std::int64_t boundary = clock.NextBoundary(0, 60);
  for (int n = 0; n < 6; ++n) boundary = clock.NextBoundary(boundary, 60);
  ASSERT_EQ(boundary, kSecond / 10);
  EXPECT_EQ(clock.NextBoundary(boundary + 1000, 70), kSecond / 10 + kSecond / 70);
}

struct LateCase {
  const char* what;
  std::int64_t late;  // how long after its boundary the wait comes
  bool restarts;      // the grid starts again from the late wait
};

TEST(FrameClock, LateFramesKeepTheGridAndAStallStartsItAgain) {
  constexpr std::int64_t kPeriod = kSecond / 60;
  for (const LateCase& c : {LateCase{"a little late", kPeriod / 4, false},
                            LateCase{"half a frame late", kPeriod / 2, false},
                            LateCase{"more than half a frame late", kPeriod / 2 + 1000, true},
                            LateCase{"a stall of 30 frames", 30 * kPeriod, true}}) {
    SCOPED_TRACE(c.what);
    FrameClock clock;
    clock.NextBoundary(0, 60);
    const std::int64_t missed = kSecond / 60;
    const std::int64_t woken = missed + c.late;
    // Due at once either way: the missed boundary, or the late wait itself.
    EXPECT_EQ(clock.NextBoundary(woken, 60), c.restarts ? woken : missed);
    // The boundary after: on the old grid when the lateness was absorbed, a
    // whole period after the late wait when the clock started again.
    EXPECT_EQ(clock.NextBoundary(woken + 1000, 60),
              c.restarts ? woken + kPeriod : 2 * kSecond / 60);
  }
}

TEST(FrameClock, RestartMakesTheNextWaitABoundaryAtOnce) {
  FrameClock clock;
  clock.NextBoundary(0, 60);
  clock.Restart();
  EXPECT_EQ(clock.NextBoundary(3 * kSecond, 70), 3 * kSecond);
  EXPECT_EQ(clock.NextBoundary(3 * kSecond + 10, 70), 3 * kSecond + kSecond / 70);
}

}  // namespace
}  // namespace ormen
