// The random numbers as every version of the game must draw them. The game
// seeds the generator with the time of day at its start and then draws food
// places and pictures from it; a kept game holds only the generator's state,
// so a change to how the numbers follow each other plays every player's
// replays as other games. The numbers below were recorded once with version
// 2.01: never regenerate them from the code they check.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/headless/headless_display.h"

namespace ormen {
namespace {

struct Seeded {
  double start_time_of_day;            // the headless clock at the program's start
  std::uint64_t state;                 // RandomState() after SeedRandom(TimeOfDay())
  std::array<std::uint32_t, 8> first;  // the first Random() values, times 2^24
};

TEST(RandomPin, TheStartSeedDrawsTheSameNumbersInEveryVersion) {
  const Seeded cases[] = {
      // 12:00:00.00, the headless runner's start when no --time is given.
      {43200.0,
       0xd43563eabcdc3d42ULL,
       {13789373, 11197890, 9224382, 2163783, 6087599, 14540817, 9059723, 8494211}},
      // 08:15:30.25, a start with hundredths.
      {29730.25,
       0x4999b056c94aa43bULL,
       {4029566, 10812877, 10237618, 12188147, 15732183, 3833253, 9867520, 1112943}},
  };
  for (const Seeded& c : cases) {
    SCOPED_TRACE(c.start_time_of_day);
    HeadlessDisplay display({.start_time_of_day = c.start_time_of_day});
    ASSERT_EQ(display.TimeOfDay(), static_cast<float>(c.start_time_of_day));
    display.SeedRandom(display.TimeOfDay());
    EXPECT_EQ(display.RandomState(), c.state);
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      // Every value lies on the 2^-24 grid: the quotient is exact.
      EXPECT_EQ(display.Random(), static_cast<float>(c.first[i]) / 16777216.0F) << "value " << i;
    }
  }
}

}  // namespace
}  // namespace ormen
