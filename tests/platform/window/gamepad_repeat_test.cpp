// The gamepad's directions as arrow keys: the stick's dead zone and dominant
// axis, the d-pad's held button, and the repeat of a held direction.
#include "platform/window/gamepad_repeat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/key_texts.h"

namespace ormen {

const char* NameOf(PadDirection direction) {
  switch (direction) {
    case PadDirection::None:
      return "None";
    case PadDirection::Up:
      return "Up";
    case PadDirection::Down:
      return "Down";
    case PadDirection::Left:
      return "Left";
    case PadDirection::Right:
      return "Right";
  }
  return "?";
}
void PrintTo(PadDirection direction, std::ostream* os) { *os << NameOf(direction); }
void PrintTo(const PadKey& key, std::ostream* os) {
  *os << NameOf(key.direction) << (key.repeat ? " (repeat)" : "");
}

namespace {

constexpr PadDirection kNone = PadDirection::None;
constexpr PadDirection kUp = PadDirection::Up;
constexpr PadDirection kDown = PadDirection::Down;
constexpr PadDirection kLeft = PadDirection::Left;
constexpr PadDirection kRight = PadDirection::Right;

TEST(StickDirection, DeadZoneDominantAxisAndSigns) {
  struct Case {
    int x, y;
    PadDirection direction;
  };
  const std::vector<Case> cases = {
      {0, 0, kNone},
      // The dead zone's edges on each side of each axis.
      {15999, 0, kNone},
      {16000, 0, kRight},
      {-15999, 0, kNone},
      {-16000, 0, kLeft},
      {0, 15999, kNone},
      {0, 16000, kDown},
      {0, -15999, kNone},
      {0, -16000, kUp},
      // The full throw, -32768 included.
      {32767, 0, kRight},
      {-32768, 0, kLeft},
      {0, 32767, kDown},
      {0, -32768, kUp},
      // Both axes inside: centred, however far the diagonal goes.
      {15999, -15999, kNone},
      {-15000, 15000, kNone},
      // The axis further out decides.
      {20000, -19999, kRight},
      {19999, -20000, kUp},
      {-30000, 25000, kLeft},
      {-25000, 30000, kDown},
      // The stronger axis out, the other inside the zone: the stronger alone.
      {-17000, 3000, kLeft},
      {3000, 17000, kDown},
      // A tie goes to the vertical axis.
      {20000, 20000, kDown},
      {-20000, -20000, kUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(StickDirection(c.x, c.y), c.direction);
  }
}

TEST(ArrowKeyOf, EachDirectionIsItsArrowKey) {
  EXPECT_EQ(ArrowKeyOf(kUp), kUpKey);
  EXPECT_EQ(ArrowKeyOf(kDown), kDownKey);
  EXPECT_EQ(ArrowKeyOf(kLeft), kLeftKey);
  EXPECT_EQ(ArrowKeyOf(kRight), kRightKey);
  EXPECT_EQ(ArrowKeyOf(kNone), "");
}

TEST(DpadButtons, TheLastPressedWhileItIsHeld) {
  DpadButtons dpad;
  EXPECT_EQ(dpad.Held(), kNone);
  dpad.Press(kLeft);
  EXPECT_EQ(dpad.Held(), kLeft);
  dpad.Press(kUp);  // Left still down
  EXPECT_EQ(dpad.Held(), kUp);
  dpad.Release(kLeft);  // not the one held: no change
  EXPECT_EQ(dpad.Held(), kUp);
  dpad.Press(kLeft);
  dpad.Release(kLeft);  // Up is still down, but a released last one stops it all
  EXPECT_EQ(dpad.Held(), kNone);
  dpad.Release(kUp);
  EXPECT_EQ(dpad.Held(), kNone);
}

// One step of a repeat: the direction held at a time and the key it gives.
struct Step {
  std::uint64_t ms;
  PadDirection held;
  PadKey key;
};

const PadKey kNoKey{};
PadKey Push(PadDirection direction) { return {direction, false}; }
PadKey Again(PadDirection direction) { return {direction, true}; }

void RunSteps(const std::vector<Step>& steps) {
  DirectionRepeat repeat;
  for (const Step& step : steps) {
    SCOPED_TRACE("at " + std::to_string(step.ms) + " ms, held " + NameOf(step.held));
    EXPECT_EQ(repeat.Step(step.held, step.ms), step.key);
    EXPECT_EQ(repeat.Held(), step.held);
  }
}

TEST(DirectionRepeat, TheDelayAndTheRate) {
  static_assert(kPadRepeatDelayMs >= 400 && kPadRepeatDelayMs <= 500);
  static_assert(1000 / kPadRepeatIntervalMs >= 25 && 1000 / kPadRepeatIntervalMs <= 30);
  RunSteps({
      {1000, kNone, kNoKey},
      {1010, kRight, Push(kRight)},  // the push: at once
      {1011, kRight, kNoKey},        // one key per push
      {1200, kRight, kNoKey},
      {1459, kRight, kNoKey},         // one ms before the delay is over
      {1460, kRight, Again(kRight)},  // 1010 + 450
      {1461, kRight, kNoKey},
      {1495, kRight, kNoKey},
      {1496, kRight, Again(kRight)},  // 36 ms on
      {1532, kRight, Again(kRight)},
      {1560, kRight, kNoKey},
      {1570, kRight, Again(kRight)},  // a late step keeps the pace: next at 1604
      {1604, kRight, Again(kRight)},
      {1620, kNone, kNoKey},  // released
      {1640, kNone, kNoKey},
      {2000, kNone, kNoKey},
  });
}

TEST(DirectionRepeat, FramesOfSixtyASecondGiveTheRateOnAverage) {
  DirectionRepeat repeat;
  int pushes = 0;
  int repeats = 0;
  std::uint64_t first_repeat = 0;
  std::uint64_t last_repeat = 0;
  // Two seconds of frames 16 or 17 ms apart, the direction held throughout.
  for (int frame = 0; frame <= 120; ++frame) {
    const std::uint64_t ms = 5000 + static_cast<std::uint64_t>(frame) * 1000 / 60;
    const PadKey key = repeat.Step(kDown, ms);
    if (key.direction == kNone) continue;
    EXPECT_EQ(key.direction, kDown);
    if (!key.repeat) {
      ++pushes;
      continue;
    }
    if (repeats++ == 0) first_repeat = ms;
    last_repeat = ms;
  }
  EXPECT_EQ(pushes, 1);
  EXPECT_GE(first_repeat, 5000 + kPadRepeatDelayMs);
  EXPECT_LT(first_repeat, 5000 + kPadRepeatDelayMs + 17);
  // (2000 - 450) / 36 intervals after the first repeat: 43 of them, 44 keys.
  EXPECT_EQ(repeats, 44);
  EXPECT_LE(last_repeat - first_repeat, 43 * kPadRepeatIntervalMs + 16);
  EXPECT_GE(last_repeat - first_repeat, 43 * kPadRepeatIntervalMs - 16);
}

TEST(DirectionRepeat, AChangeOfDirectionIsANewPush) {
  RunSteps({
      {0, kUp, Push(kUp)},
      {300, kLeft, Push(kLeft)},  // before the delay: a key at once, the delay anew
      {700, kLeft, kNoKey},       // 450 ms after the first push, 400 after this
      {749, kLeft, kNoKey},
      {750, kLeft, Again(kLeft)},
      {786, kLeft, Again(kLeft)},
      {800, kDown, Push(kDown)},  // while repeating
      {836, kDown, kNoKey},       // the old rate does not go on
      {1249, kDown, kNoKey},
      {1250, kDown, Again(kDown)},
  });
}

TEST(DirectionRepeat, AReleaseEndsItAndTheNextPushStartsAgain) {
  RunSteps({
      {0, kUp, Push(kUp)},
      {450, kUp, Again(kUp)},
      {460, kNone, kNoKey},
      {470, kUp, Push(kUp)},  // the same direction again: a push of its own
      {500, kUp, kNoKey},
      {919, kUp, kNoKey},
      {920, kUp, Again(kUp)},
      // Pushed and released between two steps: seen only when the change is
      // stepped, which the gamepad code does at each event.
      {930, kNone, kNoKey},
      {931, kRight, Push(kRight)},
      {932, kNone, kNoKey},
  });
}

TEST(DirectionRepeat, AfterAStallTheRepeatsGoOnWithoutABurst) {
  RunSteps({
      {0, kRight, Push(kRight)},
      {450, kRight, Again(kRight)},
      {1450, kRight, Again(kRight)},  // a second late: one key, not 27
      {1451, kRight, kNoKey},
      {1485, kRight, kNoKey},
      {1486, kRight, Again(kRight)},
  });
}

TEST(DirectionRepeat, NothingHeldGivesNothing) {
  RunSteps({{0, kNone, kNoKey}, {10000, kNone, kNoKey}, {20000, kNone, kNoKey}});
}

TEST(PadStick, BothAxesOfAReportAreReadTogether) {
  PadStick stick;
  // A strong diagonal, x then y: x alone would be Right.
  EXPECT_EQ(stick.MoveX(25000, 0), kNoKey);
  EXPECT_TRUE(stick.Pending());
  EXPECT_EQ(stick.MoveY(-30000, 0), kNoKey);
  EXPECT_EQ(stick.Settle(0), Push(kUp));
  EXPECT_FALSE(stick.Pending());
  EXPECT_EQ(stick.Settle(16), kNoKey) << "one key per push";
  // Rolled over to the right: the x axis now the stronger.
  EXPECT_EQ(stick.MoveX(31000, 33), kNoKey);
  EXPECT_EQ(stick.MoveY(-20000, 33), kNoKey);
  EXPECT_EQ(stick.Settle(33), Push(kRight));
  // Back to the centre.
  EXPECT_EQ(stick.MoveX(0, 50), kNoKey);
  EXPECT_EQ(stick.MoveY(0, 50), kNoKey);
  EXPECT_EQ(stick.Settle(50), kNoKey);
  EXPECT_EQ(stick.Held(), kNone);
}

TEST(PadStick, TheSameAxisAgainIsTheNextReport) {
  PadStick stick;
  // Flicked out and back within one frame: the push is not lost.
  EXPECT_EQ(stick.MoveX(-28000, 100), kNoKey);
  EXPECT_EQ(stick.MoveX(-2000, 104), Push(kLeft));
  EXPECT_EQ(stick.Settle(116), kNoKey);
  EXPECT_EQ(stick.Held(), kNone);
  // A wobble inside the dead zone gives nothing.
  for (const int y : {3000, -9000, 15999, -15999, 0}) EXPECT_EQ(stick.MoveY(y, 200), kNoKey);
  EXPECT_EQ(stick.Settle(216), kNoKey);
  // Out to the dead zone's edge exactly: a push.
  EXPECT_EQ(stick.MoveY(16000, 300), kNoKey);
  EXPECT_EQ(stick.MoveY(17000, 304), Push(kDown));
  EXPECT_EQ(stick.Settle(316), kNoKey);
}

TEST(PadStick, HeldOutItRepeats) {
  PadStick stick;
  EXPECT_EQ(stick.MoveY(-32768, 1000), kNoKey);
  EXPECT_EQ(stick.Settle(1000), Push(kUp));
  // A wobble that keeps the direction neither gives a key nor restarts the delay.
  EXPECT_EQ(stick.MoveX(9000, 1200), kNoKey);
  EXPECT_EQ(stick.Settle(1200), kNoKey);
  EXPECT_EQ(stick.Settle(1449), kNoKey);
  EXPECT_EQ(stick.Settle(1450), Again(kUp));
  EXPECT_EQ(stick.Settle(1486), Again(kUp));
  // Into the dead zone: the repeat ends.
  EXPECT_EQ(stick.MoveY(-15000, 1500), kNoKey);
  EXPECT_EQ(stick.Settle(1500), kNoKey);
  EXPECT_EQ(stick.Settle(2500), kNoKey);
}

}  // namespace
}  // namespace ormen
