// The clock and the random numbers of the Display.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen {
namespace {

// Moves the display's sequence on by `count` values, so a second call on the same display gives
// the values that follow, not the same ones.
std::vector<float> Draws(Display& display, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(display.Random());
  return values;
}

TEST(Random, EveryRunStartsTheSameSequence) {
  HeadlessDisplay first;
  HeadlessDisplay second;
  second.SetVideoMode(VideoMode::Mode640x480x16);  // modes do not touch it
  EXPECT_EQ(Draws(first, 100), Draws(second, 100));
}

TEST(Random, TheSameSeedGivesTheSameSequenceAndOthersAnother) {
  // 43200.0 and 43200.01 lie a hundredth of a second apart, the step of the clock, and must
  // already give different sequences.
  const double seeds[] = {0.0, 1.0, 43200.0, 43200.01, 86399.99, 12345.67F};
  std::set<std::vector<float>> sequences;
  for (double seed : seeds) {
    HeadlessDisplay a;
    HeadlessDisplay b;
    Draws(b, 17);  // where the sequence was before does not matter
    a.SeedRandom(seed);
    b.SeedRandom(seed);
    const std::vector<float> values = Draws(a, 50);
    EXPECT_EQ(values, Draws(b, 50)) << seed;
    sequences.insert(values);
  }
  // The set drops equal sequences, so a size equal to the number of seeds means that no two seeds
  // gave the same one.
  EXPECT_EQ(sequences.size(), std::size(seeds));

  // Seeding with zero is not the same as not seeding.
  HeadlessDisplay unseeded;
  HeadlessDisplay seeded;
  seeded.SeedRandom(0.0);
  EXPECT_NE(Draws(unseeded, 20), Draws(seeded, 20));
}

TEST(Random, ValuesLieInZeroToOneOnA24BitGridAndSpreadEvenly) {
  HeadlessDisplay display;
  display.SeedRandom(43200.0);
  constexpr int kDraws = 210000;
  std::array<int, 7> buckets{};
  std::set<float> distinct;
  for (int i = 0; i < kDraws; ++i) {
    const float value = display.Random();
    ASSERT_GE(value, 0.0F);
    ASSERT_LT(value, 1.0F);
    // 16777216 is 2 to the 24th. Multiplying a float by a power of two is exact here, so a
    // fraction can only come from a value off the grid.
    const float scaled = value * 16777216.0F;
    ASSERT_EQ(scaled, std::floor(scaled));
    // The largest value, 1 - 1/16777216, times 7 still rounds to a float below 7, so the index
    // stays within 0 to 6.
    ++buckets[static_cast<std::size_t>(std::floor(value * 7.0F))];
    distinct.insert(value);
  }
  // 30000 draws are expected in each bucket, give or take 2 percent.
  for (int count : buckets) EXPECT_NEAR(count, kDraws / 7, 600);
  // More than 207900 different values rule out a short cycle.
  EXPECT_GT(distinct.size(), static_cast<std::size_t>(kDraws * 0.99));
}

TEST(TimeOfDay, StartsAtTheGivenTimeAndMovesByFrames) {
  HeadlessDisplay display(HeadlessOptions{.start_time_of_day = 43200.0});
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 43200.0F);
  // Text screen and 640x480: 60 frames a second.
  for (int i = 0; i < 6; ++i) display.WaitVerticalRetrace();
  // 6 frames of 1/60 s make 0.1 s. The switch of mode below must keep the time reached so far.
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 43200.1F);
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 60; ++i) display.WaitVerticalRetrace();
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 43201.1F);
  // 320x200: 70 frames a second.
  display.SetVideoMode(VideoMode::Mode320x200x256);
  for (int i = 0; i < 7; ++i) display.WaitVerticalRetrace();
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 43201.2F);
  // At 60 frames a second these 70 would take 1.17 s, not 1 s, so the check below tells the two
  // rates apart.
  for (int i = 0; i < 70; ++i) display.WaitVerticalRetrace();
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 43202.2F);
}

TEST(TimeOfDay, GivesHundredths) {
  HeadlessDisplay display(HeadlessOptions{.start_time_of_day = 100.0});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.WaitVerticalRetrace();  // 1/60 s: 0.0166...
  // Cut off, not rounded: 0.0166 gives 0.01, where rounding would give 0.02.
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 100.01F);
  display.WaitVerticalRetrace();  // 0.0333...
  EXPECT_FLOAT_EQ(display.TimeOfDay(), 100.03F);
}

TEST(TimeOfDay, FallsBackToZeroAtMidnight) {
  HeadlessDisplay display(HeadlessOptions{.start_time_of_day = 86399.95});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  const float before = display.TimeOfDay();
  EXPECT_GT(before, 86399.9F);
  EXPECT_LT(before, 86400.0F);
  // 86399.95 + 3/60 is just midnight, 86400, which must read as the start of a day.
  for (int i = 0; i < 3; ++i) display.WaitVerticalRetrace();  // 0.05 s
  const float after = display.TimeOfDay();
  EXPECT_GE(after, 0.0F);
  EXPECT_LT(after, 0.02F);
  for (int i = 0; i < 60; ++i) display.WaitVerticalRetrace();
  // The margin leaves room for one hundredth lost in the cutting.
  EXPECT_NEAR(display.TimeOfDay(), 1.0F, 0.011F);
}

TEST(TimeOfDay, ReadingTheClockTakesNoTime) {
  HeadlessDisplay display(HeadlessOptions{.start_time_of_day = 500.0});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(display.TimeOfDay(), 500.0F);
  // The clock moves with the frames, not by being read.
  EXPECT_EQ(display.Frame(), 0);
}

}  // namespace
}  // namespace ormen
