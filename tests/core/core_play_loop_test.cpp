// The ticks of the play loop: steering, moving, erasing the tail, eating,
// growing, scoring, colliding, pausing and ending.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/cell_painter.h"
#include "core/keys.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "tests/support/game_fixture.h"

namespace ormen {
namespace {

using testing::Cell;
using testing::CentreX;
using testing::CentreY;
using testing::CoreGame;
using testing::SnakeCells;

Cell HeadCell(const Game& game) { return testing::CellOf(game.play.head_x, game.play.head_y); }

// Ticks once; the key, when given, is the one this tick reads.
TickOutcome Tick(CoreGame& core, const std::string& key = {}) {
  // The key goes behind those already waiting, so this tick reads it only if the queue was empty.
  if (!key.empty()) core.display.QueueKey(key);
  // Starting from GameOver lets a loop that runs while the outcome is Running end as well when a
  // tick is cut off.
  TickOutcome outcome = TickOutcome::GameOver;
  const ProgramResult result = core.Run([&] { outcome = PlayTick(core.game); });
  EXPECT_FALSE(result.stopped) << "the tick did not end";
  return outcome;
}

// The twelve characters hold "Poäng:" and a number right-aligned in six places. The pause writes
// its word in the same spot.
std::string ScoreLine(const CoreGame& core) { return core.display.ScreenText(23, 50, 12); }

TEST(FirstTicksTest, HeadMovesRightAndSnakeGrowsToFiveCells) {
  CoreGame core(5);
  core.NoFood();
  for (int t = 1; t <= 10; ++t) {
    SCOPED_TRACE(::testing::Message() << "tick " << t);
    ASSERT_EQ(Tick(core), TickOutcome::Running);
    // The head starts at x = 173, column 14, and moves nine pixels a tick: after tick 1 it is at
    // 182, column 15.
    EXPECT_EQ(core.game.play.head_x, 173 + 9 * t);
    EXPECT_EQ(core.game.play.head_y, 191);
    std::set<Cell> expected;
    // The start cell, column 14, is not drawn, so the snake begins at 15: columns 15 to 17 after
    // tick 3, and 20 to 24 after tick 10, when the tail has begun to follow.
    for (int column = std::max(15, 14 + t - 4); column <= 14 + t; ++column) {
      expected.insert({column, 12});
    }
    EXPECT_EQ(SnakeCells(core.display), expected);
  }
  // The head's index starts at 5 and the tail's at 0, and both go up by one a tick. The distance
  // of 5 between them is the length of the snake.
  EXPECT_EQ(core.game.play.head_index, 15);
  EXPECT_EQ(core.game.play.tail_index, 10);
}

TEST(FirstTicksTest, OneTickTakesTheWipesFrames) {
  // Indexed by Difficulty, with entry 0 unused. The numbers are those of the head's wipe, so
  // nothing else in a tick waits for a frame.
  const int frames[] = {0, 9, 5, 3, 3, 1};
  for (Difficulty d = 1; d <= 5; ++d) {
    CoreGame core(d);
    core.NoFood();
    Tick(core);
    EXPECT_EQ(core.display.Frame(), frames[d]) << "Difficulty " << d;
    EXPECT_EQ(SnakeCells(core.display), (std::set<Cell>{{15, 12}}));
  }
}

// A turn acts only at a right angle to the travel.
struct TurnCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> before;  // keys of the ticks before, one each
  std::string key;
  std::int16_t direction;
  Cell head;
};

class TurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, KeyTurnsOnlyAtARightAngle) {
  const TurnCase& c = GetParam();
  CoreGame core(5);
  core.NoFood();
  // These ticks bring the snake into the travel the case needs: Up and then Left leave it at (13,
  // 11) moving left.
  for (const std::string& key : c.before) ASSERT_EQ(Tick(core, key), TickOutcome::Running);
  ASSERT_EQ(Tick(core, c.key), TickOutcome::Running);
  EXPECT_EQ(core.game.play.direction, c.direction);
  EXPECT_EQ(HeadCell(core.game), c.head);
  // Indexed by direction, 1 to 4 for left, up, right, down; entry 0 is unused. The steps must
  // change together with the direction, or the head would move one way and be wiped another.
  const int step_x[] = {0, -9, 0, 9, 0};
  const int step_y[] = {0, 0, -9, 0, 9};
  EXPECT_EQ(core.game.play.step_x, step_x[c.direction]);
  EXPECT_EQ(core.game.play.step_y, step_y[c.direction]);
}

// A refused key still lets the snake move: Left while going right ends at (15, 12), as no key
// would. The digit 5 turns down just as 2 does. "H" is the second byte of the Up key, and without
// the byte before it, it is an ordinary letter.
INSTANTIATE_TEST_SUITE_P(
    Keys, TurnTest,
    ::testing::Values(TurnCase{"RightWhileRight", {}, kRightKey, kRight, {15, 12}},
                      TurnCase{"LeftWhileRight", {}, kLeftKey, kRight, {15, 12}},
                      TurnCase{"DigitFourWhileRight", {}, "4", kRight, {15, 12}},
                      TurnCase{"UpWhileRight", {}, kUpKey, kUp, {14, 11}},
                      TurnCase{"DigitEightWhileRight", {}, "8", kUp, {14, 11}},
                      TurnCase{"DownWhileRight", {}, kDownKey, kDown, {14, 13}},
                      TurnCase{"DigitTwoWhileRight", {}, "2", kDown, {14, 13}},
                      TurnCase{"DigitFiveWhileRight", {}, "5", kDown, {14, 13}},
                      TurnCase{"LeftWhileUp", {kUpKey}, kLeftKey, kLeft, {13, 11}},
                      TurnCase{"DigitFourWhileUp", {kUpKey}, "4", kLeft, {13, 11}},
                      TurnCase{"RightWhileUp", {kUpKey}, kRightKey, kRight, {15, 11}},
                      TurnCase{"DigitSixWhileUp", {kUpKey}, "6", kRight, {15, 11}},
                      TurnCase{"UpWhileUp", {kUpKey}, kUpKey, kUp, {14, 10}},
                      TurnCase{"DownWhileUp", {kUpKey}, kDownKey, kUp, {14, 10}},
                      TurnCase{"UpWhileLeft", {kUpKey, kLeftKey}, kUpKey, kUp, {13, 10}},
                      TurnCase{"RightWhileLeft", {kUpKey, kLeftKey}, kRightKey, kLeft, {12, 11}},
                      TurnCase{"OtherLetter", {}, "x", kRight, {15, 12}},
                      TurnCase{"FunctionKey", {}, ExtendedKey(';'), kRight, {15, 12}},
                      TurnCase{"ScanCodeAlone", {}, "H", kRight, {15, 12}}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST(TickTest, KeysPressedFasterThanTicksAreTakenOnePerTick) {
  CoreGame core(5);
  core.NoFood();
  core.display.QueueKey(kUpKey);
  core.display.QueueKey(kLeftKey);
  Tick(core);
  EXPECT_EQ(HeadCell(core.game), (Cell{14, 11}));
  // The first tick took Up and left the second key in the queue. Were both read at once, the snake
  // would skip the step up to (14, 11) or lose a turn.
  EXPECT_TRUE(core.display.KeyWaiting());
  Tick(core);
  EXPECT_EQ(HeadCell(core.game), (Cell{13, 11}));
}

// A six-cell snake in a 2x3 ring, its head beside its oldest cell.
void PlaceRingSnake(CoreGame& core) {
  core.NoFood();
  // Cells are listed from the oldest to the head, so the tail is at (10, 10) and the head just
  // below it at (10, 11), moving left.
  core.PlaceSnake({{10, 10}, {11, 10}, {12, 10}, {12, 11}, {11, 11}, {10, 11}}, kLeft);
}

TEST(CollisionTest, HeadRunningIntoTheCellItsTailLeavesEndsTheGame) {
  CoreGame core(5);
  PlaceRingSnake(core);
  // The turn takes the head to (10, 10), the cell the tail would leave in this very tick. The
  // collision is tested before the tail is erased, so the cell still counts as taken.
  EXPECT_EQ(Tick(core, kUpKey), TickOutcome::GameOver);
  EXPECT_EQ(core.display.Frame(), 0) << "the head is not drawn";
  EXPECT_EQ(SnakeCells(core.display).count({10, 10}), 1u) << "the old tail keeps its colours";
}

TEST(CollisionTest, TheSameSnakeGoingOnLosesItsTail) {
  CoreGame core(5);
  PlaceRingSnake(core);
  // Going on to the left, the head reaches the free cell (9, 11) and the tail gives up (10, 10),
  // so the length stays six.
  EXPECT_EQ(Tick(core), TickOutcome::Running);
  EXPECT_EQ(SnakeCells(core.display),
            (std::set<Cell>{{11, 10}, {12, 10}, {12, 11}, {11, 11}, {10, 11}, {9, 11}}));
}

TEST(CollisionTest, FrameAndWallEndTheGame) {
  {
    CoreGame core(5);
    core.NoFood();
    int ticks = 0;
    while (Tick(core) == TickOutcome::Running) ASSERT_LT(++ticks, 40);
    // From column 14 there are 19 free steps, to columns 15 to 33.
    EXPECT_EQ(ticks, 19) << "column 33 is the last one before the frame";
    // The position has already moved onto the frame when the game ends, although the head is not
    // drawn there.
    EXPECT_EQ(HeadCell(core.game), (Cell{34, 12}));
  }
  {
    CoreGame core(5);
    core.NoFood();
    // The wall is three cells ahead of the head, so columns 15 and 16 pass and the third tick ends
    // the game.
    core.Run([&] { WallBlock(core.game, 17, 12); });
    EXPECT_EQ(Tick(core), TickOutcome::Running);
    EXPECT_EQ(Tick(core), TickOutcome::Running);
    EXPECT_EQ(Tick(core), TickOutcome::GameOver);
  }
}

TEST(TailTest, TheFoodsCellIsNotErasedByTheTail) {
  // A food under the snake's oldest cell (as a food placed on the start cell
  // gets painted over by the head) keeps the snake's colours when the tail
  // passes, and eating it later still counts.
  CoreGame core(5);
  core.PlaceSnake({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}, kRight);
  core.game.play.food_x = CentreX(10);
  core.game.play.food_y = CentreY(10);
  // The tail's turn to give up (10, 10) passes without erasing, as the food is there, so six cells
  // keep the colours for a snake of five.
  ASSERT_EQ(Tick(core), TickOutcome::Running);
  EXPECT_EQ(SnakeCells(core.display),
            (std::set<Cell>{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}));
  ASSERT_EQ(Tick(core), TickOutcome::Running);
  // The skipped cell stays for good, while the tail goes on to erase the next one, (11, 10).
  EXPECT_EQ(SnakeCells(core.display).count({10, 10}), 1u);
  EXPECT_EQ(SnakeCells(core.display).count({11, 10}), 0u);
  // Round to it: down, six to the left, and up into the cell.
  for (const std::string& key : {kDownKey, kLeftKey, std::string(), std::string(), std::string(),
                                 std::string(), std::string(), kUpKey}) {
    // The head is at (16, 10) before this: down to row 11, left to column 10, then up. The last
    // step enters a cell in the snake's colours and must still count as a meal, so the food's
    // position decides before the colours do.
    ASSERT_EQ(Tick(core, key), TickOutcome::Running);
  }
  EXPECT_EQ(HeadCell(core.game), (Cell{10, 10}));
  EXPECT_EQ(core.game.play.foods_eaten, 1);
  EXPECT_EQ(core.game.play.pending_points, 5);
}

TEST(GrowthTest, MealGrowsTheSnakeByTenCellsOnePerTick) {
  CoreGame core(5);
  // Eight steps from the head's start in column 14, so the meal comes at tick 8.
  core.PutFood({22, 12});
  std::vector<int> lengths;
  for (int t = 1; t <= 19; ++t) {
    ASSERT_EQ(Tick(core), TickOutcome::Running) << "tick " << t;
    lengths.push_back(static_cast<int>(SnakeCells(core.display).size()));
    if (t == 8) {
      EXPECT_EQ(core.game.play.pending_points, 5);
      EXPECT_EQ(core.game.play.foods_eaten, 1);
      // The tail's index would be 8; the meal sets it back by ten, and 8 - 10 = -2 wraps to 1098
      // in the ring of 1100 entries. The tail needs ten ticks to catch up, and meanwhile the snake
      // grows by one cell a tick.
      EXPECT_EQ(core.game.play.tail_index, 1098);
      EXPECT_NE(core.game.play.food_x, CentreX(22)) << "new food placed";
    }
  }
  // Five cells from tick 5 to the meal, one more in each of ticks 9 to 18, then 15 from there on.
  EXPECT_EQ(lengths,
            (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}));
}

// The meal at tick 3 (food at (17, 12)), then straight on and down from tick
// 10; the ticks in which a point enters the score.
struct PaceCase {
  Difficulty difficulty;
  std::vector<int> point_ticks;
};

class ScorePaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ScorePaceTest, PointsEnterWhenTheTailIndexIsAMultipleOfTheDifficulty) {
  const PaceCase& c = GetParam();
  CoreGame core(c.difficulty);
  core.PutFood({17, 12});
  std::vector<int> point_ticks;
  for (int t = 1; t <= 26; ++t) {
    const std::int16_t before = core.game.play.score;
    // Straight on, the head would hit the frame at tick 20. Turning down in column 23 leaves room
    // for all 26 ticks, ending in row 29.
    ASSERT_EQ(Tick(core, t == 10 ? kDownKey : ""), TickOutcome::Running) << "tick " << t;
    if (core.game.play.score != before) {
      // The points of a meal enter one at a time, at most one in a tick.
      EXPECT_EQ(core.game.play.score, before + 1);
      point_ticks.push_back(t);
    }
    // The snake's road is row 12 and then column 23; a food elsewhere can stay.
    const bool food_on_road =
        core.game.play.food_x == CentreX(23) || core.game.play.food_y == CentreY(12);
    if (core.game.play.foods_eaten > 0 && food_on_road) {
      // A food in the way would be eaten too: keep it off the snake's road.
      CellPainter(core.game, core.game.play.food_x, core.game.play.food_y, kEraseMode, 0);
      core.NoFood();
    }
  }
  EXPECT_EQ(point_ticks, c.point_ticks);
  // All five points must have entered by tick 26, so the list above is complete.
  EXPECT_EQ(core.game.play.pending_points, 0);
  EXPECT_EQ(ScoreLine(core), "Poäng:     5");
}

// The meal at tick 3 sets the tail's index to 3 - 10, that is 1093, so it is 1094 at tick 4 and 0
// at tick 10. Difficulty 3 shows the wrap: 1095, 1098, 0, 3 and 6 come at ticks 5, 8, 10, 13 and
// 16, with a gap of two in the middle because 1100 is not a multiple of 3.
INSTANTIATE_TEST_SUITE_P(Difficulties, ScorePaceTest,
                         ::testing::Values(PaceCase{1, {4, 5, 6, 7, 8}},
                                           PaceCase{2, {4, 6, 8, 10, 12}},
                                           PaceCase{3, {5, 8, 10, 13, 16}},
                                           PaceCase{4, {6, 10, 14, 18, 22}},
                                           PaceCase{5, {5, 10, 15, 20, 25}}));

TEST(EndTest, EscSettlesThePendingPointsAndEndsAtOnce) {
  CoreGame core(5);
  core.PutFood({16, 12});
  Tick(core);
  Tick(core);
  // The meal at tick 2 leaves the tail's index at 1092, which is no multiple of 5, so no point has
  // entered yet.
  ASSERT_EQ(core.game.play.pending_points, 5);
  const long frames = core.display.Frame();
  const std::int16_t head_index = core.game.play.head_index;
  EXPECT_EQ(Tick(core, "\x1b"), TickOutcome::GameOver);
  EXPECT_EQ(core.game.play.score, 5);
  EXPECT_EQ(core.game.play.pending_points, 0);
  // Esc ends the game before the snake moves: neither the ring nor the frame count goes on.
  EXPECT_EQ(core.game.play.head_index, head_index);
  EXPECT_EQ(core.display.Frame(), frames);
  EXPECT_EQ(ScoreLine(core), "Poäng:     5");
}

TEST(EndTest, CollisionSettlesThePendingPoints) {
  CoreGame core(5);
  // Eaten at tick 18, two ticks before the frame. At Difficulty 5 that is too short for the five
  // points to enter one by one, so the end has to add the rest.
  core.PutFood({32, 12});
  int ticks = 0;
  while (Tick(core) == TickOutcome::Running) ASSERT_LT(++ticks, 40);
  EXPECT_EQ(core.game.play.score, 5);
  EXPECT_EQ(core.game.play.pending_points, 0);
  EXPECT_EQ(ScoreLine(core), "Poäng:     5");
}

TEST(PauseTest, EnterPausesAndAnyKeyGoesOnWithoutSteering) {
  // In play, Esc would end the game and Up would turn the snake; as the key that ends a pause,
  // each must do neither.
  for (const std::string& resume : {std::string("\x1b"), kUpKey, std::string("x")}) {
    SCOPED_TRACE(::testing::Message() << "resumed by key of length " << resume.size());
    CoreGame core(5);
    core.NoFood();
    std::set<std::string> lines;
    // The pause comes and goes within a single tick, so the line is collected at every frame and
    // searched afterwards.
    core.display.OnFrame([&](HeadlessDisplay& d) { lines.insert(d.ScreenText(23, 50, 12)); });
    core.display.QueueKeyAt(30, resume);
    EXPECT_EQ(Tick(core, "\r"), TickOutcome::Running);
    EXPECT_EQ(core.display.Frame(), 31) << "30 frames of pause, one of the wipe";
    EXPECT_EQ(lines.count("Pause       "), 1u);
    // The paused tick is finished after the pause: the head still makes its one step to the right.
    EXPECT_EQ(HeadCell(core.game), (Cell{15, 12}));
    EXPECT_EQ(core.game.play.direction, kRight);
    EXPECT_FALSE(core.display.KeyWaiting()) << "an extended key is consumed whole";
    EXPECT_EQ(ScoreLine(core), "Poäng:     0");
  }
}

TEST(PauseTest, AFocusLossPausesAsEnterDoesUntilAKeyTypedAfterIt) {
  CoreGame core(5);
  core.NoFood();
  std::set<std::string> lines;
  core.display.OnFrame([&](HeadlessDisplay& d) { lines.insert(d.ScreenText(23, 50, 12)); });
  core.display.QueueKeyAt(30, "x");  // the key that goes on, once the focus is back
  core.display.QueueKey(kUpKey);     // typed before the window lost the focus: dropped
  core.display.LoseFocus();
  // No key is given to this tick, so the pause comes from the lost focus alone. Had the waiting Up
  // survived, it would have ended the pause at once or turned the snake.
  EXPECT_EQ(Tick(core), TickOutcome::Running);
  EXPECT_EQ(core.display.Frame(), 31) << "30 frames of pause, one of the wipe";
  EXPECT_EQ(lines.count("Pause       "), 1u);
  EXPECT_EQ(HeadCell(core.game), (Cell{15, 12})) << "no turn in the paused tick";
  EXPECT_EQ(ScoreLine(core), "Poäng:     0");
  EXPECT_EQ(core.game.play.direction, kRight);
  EXPECT_FALSE(core.display.KeyWaiting());
}

TEST(PauseTest, AFocusLossBeforePlayDoesNotPauseIt) {
  CoreGame core(5);
  core.display.LoseFocus();  // in a menu, at the banner
  bool paused = false;
  // Collected over all frames, so a pause shown for just one of them is caught.
  core.display.OnFrame([&](HeadlessDisplay& d) { paused |= d.ScreenText(23, 50, 5) == "Pause"; });
  // Has to come after the loss of focus: BeginPlay forgets a loss noted before it, which would
  // otherwise pause the first tick.
  core.Run([&] { BeginPlay(core.game); });
  for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(Tick(core), TickOutcome::Running);
  EXPECT_FALSE(paused);
  EXPECT_EQ(core.display.Frame(), 5) << "a tick a frame, no pause";
}

// Drives the snake around the rectangle of columns 14 to 24 and rows 12 to 20.
std::string LoopKey(const Game& game) {
  // The direction is tested along with the corner so that the key is given on arrival. At the
  // start the head is on the corner (14, 12) but moving right, so no key comes until it has gone
  // round.
  const Cell head = HeadCell(game);
  if (head == Cell{24, 12} && game.play.direction == kRight) return kDownKey;
  if (head == Cell{24, 20} && game.play.direction == kDown) return kLeftKey;
  if (head == Cell{14, 20} && game.play.direction == kLeft) return kUpKey;
  if (head == Cell{14, 12} && game.play.direction == kUp) return kRightKey;
  return {};
}

TEST(RingTest, IndicesWrapAfter1095Ticks) {
  CoreGame core(5);
  core.NoFood();
  // The head's index starts at 5, so 1094 ticks bring it to 1099, the last entry of the ring.
  for (int t = 1; t <= 1094; ++t) ASSERT_EQ(Tick(core, LoopKey(core.game)), TickOutcome::Running);
  EXPECT_EQ(core.game.play.head_index, 1099);
  ASSERT_EQ(Tick(core, LoopKey(core.game)), TickOutcome::Running);
  EXPECT_EQ(core.game.play.head_index, 0);
  EXPECT_EQ(core.game.play.tail_index, 1095);
  // The new head must be stored at the wrapped index, or the tail would later erase the wrong
  // cell.
  EXPECT_EQ(core.game.ring.x[0], core.game.play.head_x);
  EXPECT_EQ(core.game.ring.y[0], core.game.play.head_y);
  // In these ticks the tail's index wraps as well, from 1095 over 1099 to 5. A length of five
  // throughout shows that the right cells are erased across the seam.
  for (int t = 0; t < 10; ++t) {
    ASSERT_EQ(Tick(core, LoopKey(core.game)), TickOutcome::Running);
    EXPECT_EQ(SnakeCells(core.display).size(), 5u);
    EXPECT_EQ(SnakeCells(core.display).count(HeadCell(core.game)), 1u);
  }
  EXPECT_EQ(core.game.play.tail_index, 5);
}

TEST(ScoreLimitTest, ScoreStopsAt32767) {
  {  // settling
    CoreGame core(5);
    core.NoFood();
    // The plain sum, 32770, is more than 16 signed bits can hold and would turn negative; the
    // score stops at 32767 instead.
    core.game.play.score = 32765;
    core.game.play.pending_points = 5;
    EXPECT_EQ(Tick(core, "\x1b"), TickOutcome::GameOver);
    EXPECT_EQ(core.game.play.score, 32767);
    EXPECT_EQ(core.game.play.pending_points, 0);
    EXPECT_EQ(ScoreLine(core), "Poäng: 32767");
  }
  {  // feeding one point
    CoreGame core(1);
    core.NoFood();
    // At Difficulty 1 a point enters every tick. The first takes the score to its limit; the
    // second is still used up, so three pending points go to one while the score stands.
    core.game.play.score = 32766;
    core.game.play.pending_points = 3;
    Tick(core);
    EXPECT_EQ(core.game.play.score, 32767);
    Tick(core);
    EXPECT_EQ(core.game.play.score, 32767);
    EXPECT_EQ(core.game.play.pending_points, 1);
    EXPECT_EQ(ScoreLine(core), "Poäng: 32767");
  }
}

// The bar's top: the lowest y of its column x = 601 to 604 in colour 5.
int BarTop(const Display& display) {
  // Climbs from the bottom row and returns the last one that is full across its four pixels, or
  // 335 if there is no bar. Stopping at the first gap means that loose pixels higher up do not
  // count.
  int top = 335;
  for (int y = 334; y >= 115; --y) {
    for (std::int16_t x = 601; x <= 604; ++x) {
      if (display.GetPixel(x, static_cast<std::int16_t>(y)) != 5) return top;
    }
    top = y;
  }
  return top;
}

TEST(ScoreBarTest, RisesPastEveryRecordTheRunningScoreBeats) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> scores;  // records 1 to 10
    std::int16_t score;
    std::int16_t pending;
    int top;
  };
  // The stub's top is 305 and each record beaten raises it by 16. With 40 + 15 = 55 points against
  // 100 to 10, five records are beaten: 305 - 80 = 225. All ten give 145. A tie does not count. In
  // the last case a sum that overflowed would be negative and beat no record.
  const Case cases[] = {
      {"second meal, 10 is not greater than 10",
       {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
       5,
       5,
       289},
      {"first meal beats no record", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 0, 5, 305},
      {"an empty table is beaten at once", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 5, 145},
      {"pending points count", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 40, 15, 225},
      {"the best record beaten", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 101, 0, 145},
      {"the running score stops at 32767",
       {32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766, 32766},
       32765,
       5,
       145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoreGame core;
    // The records are numbered from 1, the list of the case from 0.
    for (int i = 1; i <= 10; ++i) core.game.highscores[i].score = c.scores[i - 1];
    // The bar has to be at its stub before it is extended, so that the height comes from this
    // case's points alone.
    ResetScoreBar(core.game);
    ASSERT_EQ(BarTop(core.display), 305);
    core.game.play.score = c.score;
    core.game.play.pending_points = c.pending;
    ExtendScoreBar(core.game);
    EXPECT_EQ(BarTop(core.display), c.top);
    for (int y = 121; y < c.top; ++y)
      EXPECT_EQ(core.display.GetPixel(602, static_cast<std::int16_t>(y)), 0);
    // The next game starts with the stub again.
    ResetScoreBar(core.game);
    // The reset must also clear the part the bar had grown, not just draw the stub.
    EXPECT_EQ(BarTop(core.display), 305);
    EXPECT_EQ(core.display.GetPixel(602, 121), 0);
  }
}

TEST(ScoreBarTest, AMealExtendsTheBar) {
  CoreGame core(5);
  ResetScoreBar(core.game);
  // The food is one step ahead, so the first tick eats it. Its five pending points raise the bar
  // at once by ten records, 305 - 160 = 145, before any of them has entered the score.
  core.PutFood({15, 12});
  Tick(core);
  EXPECT_EQ(BarTop(core.display), 145);
}

}  // namespace
}  // namespace ormen
