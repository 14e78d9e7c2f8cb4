// Stage clears: the quota, the settling of the score, the tail chase, the
// banner and its keys, and the wall layouts with their start directions, in
// drawing order and as pictures of the playfield.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/cell_painter.h"
#include "core/keys.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "core/stages.h"
#include "tests/support/game_fixture.h"

namespace ormen {
namespace {

using testing::Cell;
using testing::CellPixels;
using testing::CentreX;
using testing::CentreY;
using testing::CoreGame;
using testing::SnakeCells;
using testing::WallCells;

// Presses a key whenever none is waiting, for the waits of a stage clear.
void PressKeysAlways(HeadlessDisplay& display) {
  // ClearStage stops at its banner and again after the walls until a key comes, so tests without
  // timed keys need this. The check for a waiting key keeps the queue from filling up frame by
  // frame. Some tests set a hook of their own on the same display first and count on both being
  // run.
  display.OnFrame([](HeadlessDisplay& d) {
    if (!d.KeyWaiting()) d.QueueKey(" ");
  });
}

TEST(QuotaTest, FoodsPerStageRiseEverySixStages) {
  struct Case {
    Difficulty difficulty;
    int stages_1_to_6, stages_7_to_12, stages_13_to_18, stages_19_to_24;
  };
  // The numbers fit (6 - difficulty) * factor, with a factor of 2 for stages 1 to 6 and one more
  // for each later group. Difficulty 2 in stage 8 gives 4 * 3 = 12.
  const Case cases[] = {{1, 10, 15, 20, 25},
                        {2, 8, 12, 16, 20},
                        {3, 6, 9, 12, 15},
                        {4, 4, 6, 8, 10},
                        {5, 2, 3, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Difficulty " << c.difficulty);
    CoreGame core(c.difficulty);
    std::vector<int> quotas = {FoodQuota(core.game)};
    // The stages must be built in order, because BuildWalls raises quota_factor by one when it
    // meets stage 7 or 13, and the rise stays in the play state. Going straight to stage 13 would
    // raise it once only and give the quota of stages 7 to 12.
    for (std::int16_t stage = 2; stage <= 24; ++stage) {
      core.game.play.stage = stage;
      core.Run([&] { BuildWalls(core.game); });
      ClearPlayfield(core.game);
      quotas.push_back(FoodQuota(core.game));
    }
    for (int stage = 1; stage <= 24; ++stage) {
      const int expected = stage <= 6    ? c.stages_1_to_6
                           : stage <= 12 ? c.stages_7_to_12
                           : stage <= 18 ? c.stages_13_to_18
                                         : c.stages_19_to_24;
      EXPECT_EQ(quotas[stage - 1], expected) << "stage " << stage;
    }
  }
}

// A game one food short of the quota of stage 1, the food right ahead.
void OneFoodShort(CoreGame& core, std::int16_t foods_eaten) {
  // The meal ahead is counted on top of this number, so the stage is cleared when foods_eaten + 1
  // reaches the quota. At difficulty 2 that is 7 + 1 = 8, at difficulty 1 it is 9 + 1 = 10.
  core.game.play.foods_eaten = foods_eaten;
  core.PutFood({15, 12});
}

TEST(ClearStageTest, TheQuotaMealClearsTheStage) {
  CoreGame core(2);
  OneFoodShort(core, 7);
  PressKeysAlways(core.display);
  // The outcome starts as the one that is not expected, so a run that ends before PlayTick has
  // returned cannot pass by chance.
  TickOutcome outcome = TickOutcome::GameOver;
  EXPECT_FALSE(core.Run([&] { outcome = PlayTick(core.game); }).stopped);
  EXPECT_EQ(outcome, TickOutcome::Running);
  const PlayState& play = core.game.play;
  EXPECT_EQ(play.stage, 2);
  EXPECT_EQ(play.foods_eaten, 0);
  EXPECT_EQ(play.score, 5);
  EXPECT_EQ(play.pending_points, 0);
  // Ring entry 5 holds the start cell and the tail stands five entries behind it. The entries
  // between are zeroed, which is how the snake can be one cell long now and still grow back to
  // five.
  EXPECT_EQ(play.tail_index, 0) << "the last food makes the snake grow no more";
  EXPECT_EQ(play.head_index, 5);
  EXPECT_EQ(play.direction, kRight);
  // The head is drawn at the start cell, the walls of stage 2 stand, a new
  // food lies somewhere else.
  std::set<Cell> snake = SnakeCells(core.display);
  EXPECT_EQ(snake, (std::set<Cell>{{14, 12}}));
  // The bar of stage 2 covers columns 6 to 28 of row 16, which makes 28 - 6 + 1 = 23 cells.
  EXPECT_EQ(WallCells(core.display).size(), 23u);
  EXPECT_NE(play.food_x, 0);
}

// Six foods and the one ahead make 7 of the 8 that difficulty 2 asks for, so the meal takes the
// ordinary path: the stage and the food count go on and the snake grows.
TEST(ClearStageTest, OneFoodLessGrowsTheSnakeInstead) {
  CoreGame core(2);
  OneFoodShort(core, 6);
  TickOutcome outcome = TickOutcome::GameOver;
  core.Run([&] { outcome = PlayTick(core.game); });
  EXPECT_EQ(outcome, TickOutcome::Running);
  EXPECT_EQ(core.game.play.stage, 1);
  EXPECT_EQ(core.game.play.foods_eaten, 7);
  // A growth moves the tail index back, which adds zeroed entries behind the snake. Close to the
  // start of the ring the index wraps to the high end, here 1091, and does not go below 0.
  EXPECT_EQ(core.game.play.tail_index, 1091);
}

TEST(ClearStageTest, AtExtremeTheSecondFoodClearsStageOne) {
  // Difficulty 5 has a quota of 2 for stage 1, the smallest in the table of QuotaTest, so one food
  // eaten and the one ahead are enough.
  CoreGame core(5);
  OneFoodShort(core, 1);
  PressKeysAlways(core.display);
  core.Run([&] { PlayTick(core.game); });
  EXPECT_EQ(core.game.play.stage, 2);
}

// The score must end at 40 + 5 pending + 5 for the last meal = 50. The screen is read while the
// banner is up, which is after the chase, and the set must hold a single line: a score still
// counting up at that time would add a second one.
TEST(ClearStageTest, PointsAreSettledBeforeTheChase) {
  CoreGame core(1);
  OneFoodShort(core, 9);
  core.game.play.score = 40;
  core.game.play.pending_points = 5;
  std::set<std::string> score_lines;  // while the banner is up
  core.display.OnFrame([&](HeadlessDisplay& d) {
    // The prompt marks the frames in which the banner stands; the score lines of earlier frames
    // are left out. The 23 counts characters on the screen, with å as one, not the bytes of the
    // string.
    if (d.ScreenText(15, 15, 23) == "Tryck på valfri tangent")
      score_lines.insert(d.ScreenText(23, 50, 12));
  });
  PressKeysAlways(core.display);
  core.Run([&] { PlayTick(core.game); });
  EXPECT_EQ(score_lines, (std::set<std::string>{"Poäng:    50"}));
  EXPECT_EQ(core.game.play.score, 50);
}

TEST(ClearStageTest, BannerNamesTheNewStage) {
  CoreGame core(5);
  // Clearing stage 9 must show 10, so the stage number has gone up before the banner is printed.
  // The step to two digits also checks the width of the number field.
  core.game.play.stage = 9;
  core.NoFood();
  std::set<std::string> banners;
  core.display.OnFrame([&](HeadlessDisplay& d) {
    if (d.ScreenText(15, 15, 23) == "Tryck på valfri tangent") {
      // Both lines of the banner are joined into one entry, so a frame with the right number but a
      // wrong text below it would show up as an extra entry in the set.
      banners.insert(d.ScreenText(13, 22, 11) + "|" + d.ScreenText(16, 18, 18));
    }
  });
  PressKeysAlways(core.display);
  core.Run([&] { ClearStage(core.game); });
  EXPECT_EQ(banners, (std::set<std::string>{"LEVEL:  10 |för att fortsätta."}));
}

// 45 ring entries from the tail to the head: five zeroed ones left by a
// growth, then 40 cells. Each entry costs one frame of the chase.
TEST(ClearStageTest, TailChaseTakesOneFramePerRingEntry) {
  CoreGame core(5);
  core.NoFood();
  std::vector<Cell> cells;
  for (int row = 5; row <= 8; ++row) {
    // Odd rows run from column 5 to 14 and even rows back from 14 to 5, so that each cell touches
    // the one before it: (14, 5) is followed by (14, 6). Four rows of ten give the 40 cells.
    for (int k = 0; k < 10; ++k) cells.push_back({row % 2 == 1 ? 5 + k : 14 - k, row});
  }
  core.PlaceSnake(cells, kRight);  // ring entries 101 to 140
  ASSERT_EQ(core.game.play.head_index, 140);
  // The tail index names the entry just before the last one in use, so 95 with the head at 140
  // leaves 140 - 95 = 45 entries to chase.
  core.game.play.tail_index = 95;  // entries 96 to 100 zeroed, 101 to 140 the cells
  // Zeroed entries have no cell on the screen, so setting the tail back does not change the count.
  ASSERT_EQ(SnakeCells(core.display).size(), 40u);

  std::vector<int> snake_at_frames;
  core.display.OnFrame([&](HeadlessDisplay& d) {
    snake_at_frames.push_back(static_cast<int>(SnakeCells(d).size()));
    if (!d.KeyWaiting()) d.QueueKey(" ");
  });
  core.Run([&] { ClearStage(core.game); });
  // The head's wipe (one frame at Extrem), then the chase, then nothing left.
  std::vector<int> expected = {40};
  // A frame is seen before the cell of its ring entry is wiped. Entries 1 to 5 are zeroed and
  // entry 6 is the first real cell, still standing in its own frame, so the count stays at 40 up
  // to k = 6. It is 39 at k = 7 and 1 at k = 45, and the 0 added below is the frame after the last
  // wipe.
  for (int k = 1; k <= 45; ++k) expected.push_back(k <= 6 ? 40 : 40 - (k - 6));
  expected.push_back(0);
  // The size has to be checked before the resize. A list that is too short would be filled up with
  // zeros, and as the last expected value is 0, a missing final frame would go unnoticed. The
  // frames of the banner and the walls make the list longer than needed, and the resize cuts them
  // off.
  ASSERT_GE(snake_at_frames.size(), expected.size());
  snake_at_frames.resize(expected.size());
  EXPECT_EQ(snake_at_frames, expected);
  // The ring is cleared but for the start cell.
  for (int i = 0; i <= kRingPositions; ++i) {
    const bool start = i == 5;
    ASSERT_EQ(core.game.ring.x[i], start ? 173 : 0) << i;
    ASSERT_EQ(core.game.ring.y[i], start ? 191 : 0) << i;
  }
  EXPECT_EQ(SnakeCells(core.display).size(), 0u) << "the play loop draws the head";
}

TEST(ClearStageTest, KeysDuringTheChaseAndTheWallsAreThrownAway) {
  // At Extrem: the head wipe is frame 1, the chase of 25 ring entries frames
  // 2 to 26; stage 2's 23 wall cells take the 46 frames after the banner's key.
  CoreGame core(5);
  core.NoFood();
  core.PlaceSnake({{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}, kRight);
  // The five cells lie in ring entries 101 to 105, as PlaceSnake starts at 101, so a tail index of
  // 80 gives 105 - 80 = 25 entries and a chase long enough for the key at frame 20 to fall into
  // it.
  core.game.play.tail_index = 80;     // 20 zeroed entries, then the 5 cells
  core.display.QueueKeyAt(20, " ");   // during the chase
  core.display.QueueKeyAt(100, " ");  // at the banner
  core.display.QueueKeyAt(120, " ");  // during the walls
  core.display.QueueKeyAt(300, " ");  // after the walls
  core.Run([&] { ClearStage(core.game); });
  // The final frame shows which keys were used. The banner takes the key of frame 100 and the last
  // wait the one of frame 300. If the key of frame 20 had been kept, it would have closed the
  // banner at once and the one of frame 100 would have ended the last wait; a kept key of frame
  // 120 would have ended it as soon as the walls stood.
  EXPECT_EQ(core.display.Frame(), 300);
  EXPECT_EQ(core.game.play.stage, 2);
  EXPECT_EQ(WallCells(core.display).size(), 23u);
}

TEST(ClearStageTest, SnakeGrowsBackFromTheStartCell) {
  CoreGame core(5);
  OneFoodShort(core, 1);
  PressKeysAlways(core.display);
  core.Run([&] { PlayTick(core.game); });
  ASSERT_EQ(core.game.play.stage, 2);
  // The food of stage 2 is taken away because a meal during the six ticks would make the snake
  // grow and spoil the lengths. The wipe reads food_x and food_y, so it comes before NoFood.
  CellPainter(core.game, core.game.play.food_x, core.game.play.food_y, kEraseMode, 0);
  core.NoFood();
  std::vector<std::size_t> lengths;
  for (int t = 1; t <= 6; ++t) {
    core.Run([&] { PlayTick(core.game); });
    lengths.push_back(SnakeCells(core.display).size());
  }
  // Head and tail both move on one entry per tick from 5 and 0. After tick 1 the snake spans
  // entries 2 to 6, of which only 5 and 6 hold cells, so the length is 2. After tick 4 it spans 5
  // to 9, all cells. From then on each step wipes a real cell at the tail and the length stays at
  // 5.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{2, 3, 4, 5, 5, 5}));
}

// The wall layouts in drawing order, as runs of cells.
std::vector<Cell> Row(int row, int first, int last) {
  // Both ends are included, so Row(16, 6, 28) gives 23 cells. The row comes first among the
  // arguments but second in a Cell, which is column, then row.
  std::vector<Cell> cells;
  for (int column = first; column <= last; ++column) cells.push_back({column, row});
  return cells;
}
// The order of the parts and any repeated cells are kept, since the result stands for a drawing
// order and not for a set.
std::vector<Cell> Join(std::initializer_list<std::vector<Cell>> parts) {
  std::vector<Cell> cells;
  for (const auto& part : parts) cells.insert(cells.end(), part.begin(), part.end());
  return cells;
}
// Takes turns between two runs of cells, as two walls that are drawn side by side: the uprights
// come out as (9, 7), (25, 7), (9, 8), (25, 8) and so on. Plain function pointers are enough
// because the lambdas passed in capture nothing.
std::vector<Cell> Pairs(int first, int last, Cell (*a)(int), Cell (*b)(int)) {
  std::vector<Cell> cells;
  for (int k = first; k <= last; ++k) {
    cells.push_back(a(k));
    cells.push_back(b(k));
  }
  return cells;
}

// One stage and what BuildWalls must do for it. The number of cells drawn is written out by hand
// beside the list, so that a slip in the helpers that build the list is caught by the test.
struct LayoutCase {
  std::int16_t stage;
  std::vector<Cell> cells;  // in drawing order, each as often as it is drawn
  int cells_drawn;          // the cross's centre counts twice
  std::int16_t direction;
  // Added to the factor that FoodQuota depends on; it is 1 only for the stages without walls, 7
  // and 13, where a new round of layouts begins.
  std::int16_t quota_factor_rise;
};

std::vector<LayoutCase> LayoutCases() {
  const std::vector<Cell> bar = Row(16, 6, 28);
  const std::vector<Cell> uprights = Pairs(
      7, 26,
      [](int r) {
        return Cell{9, r};
      },
      [](int r) {
        return Cell{25, r};
      });
  // The upright meets row 15 at k = 9 and the bar meets column 17 at k = 11, so the centre (17,
  // 15) is listed twice: 46 cells drawn, 45 different ones.
  const std::vector<Cell> cross = Pairs(
      0, 22,
      [](int k) {
        return Cell{17, 6 + k};
      },
      [](int k) {
        return Cell{6 + k, 15};
      });
  // The short sides are drawn first, 2 * 7 = 14 cells, then the long bars, 2 * 23 = 46, together
  // 60. Swapping the two parts would leave the picture as it is but fail the check of the order.
  const std::vector<Cell> box = Join({Pairs(
                                          14, 20,
                                          [](int r) {
                                            return Cell{9, r};
                                          },
                                          [](int r) {
                                            return Cell{25, r};
                                          }),
                                      Pairs(
                                          6, 28,
                                          [](int c) {
                                            return Cell{c, 9};
                                          },
                                          [](int c) {
                                            return Cell{c, 25};
                                          })});
  // The bars have 11 + 10 + 10 + 11 = 42 cells and the diagonals 2 * 6 = 12, which makes 54. The
  // diagonals start at k = 1 with (5, 23) and (29, 23).
  const std::vector<Cell> bars_and_diagonals =
      Join({Row(8, 12, 22), Row(14, 5, 14), Row(14, 20, 29), Row(20, 12, 22),
            Pairs(
                1, 6,
                [](int k) {
                  return Cell{4 + k, 22 + k};
                },
                [](int k) {
                  return Cell{30 - k, 22 + k};
                })});
  // Layouts repeat every six stages, so 8 matches 2, 9 matches 3, 13 matches 7 and 16 matches 4.
  // In the cross a snake going right from (14, 12) would meet column 17 on its third step, while
  // upwards it has eleven free rows.
  return {
      {2, bar, 23, kRight, 0},
      {3, uprights, 40, kUp, 0},
      {4, cross, 46, kUp, 0},
      {5, box, 60, kRight, 0},
      {6, bars_and_diagonals, 54, kRight, 0},
      {7, {}, 0, kRight, 1},
      {8, bar, 23, kRight, 0},
      {9, uprights, 40, kUp, 0},
      {13, {}, 0, kRight, 1},
      {16, cross, 46, kUp, 0},
  };
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The drawing order is worked out from the screen alone: after each frame the wall cells not seen
// before are added to the list. A cell that is drawn again cannot be noticed this way, so the
// expected list is reduced to first appearances and the repeat is checked through the number of
// frames.
TEST_P(LayoutTest, WallsInDrawingOrderAndStartDirection) {
  const LayoutCase& c = GetParam();
  CoreGame core(2);
  core.game.play.stage = c.stage;
  // Read before the walls are built, so that the test checks the rise and does not depend on the
  // factor a new game starts with.
  const std::int16_t quota_factor = core.game.play.quota_factor;
  // Each wall cell is filled after its two retraces, so a frame sees all the
  // cells drawn before it.
  std::vector<Cell> order;
  std::set<Cell> seen;
  // Cells that are new in the same call are added in the order WallCells lists them, which need
  // not be the order of drawing. The list is right only because this runs on every frame and no
  // more than one cell is added between two frames.
  auto collect = [&] {
    for (const Cell& cell : WallCells(core.display)) {
      if (seen.insert(cell).second) order.push_back(cell);
    }
  };
  core.display.OnFrame([&](HeadlessDisplay&) { collect(); });
  core.Run([&] { BuildWalls(core.game); });
  // The last cell is filled after its second retrace and no frame follows to show it, so one more
  // look at the screen is needed.
  collect();

  std::vector<Cell> distinct;
  std::set<Cell> distinct_seen;
  for (const Cell& cell : c.cells) {
    if (distinct_seen.insert(cell).second) distinct.push_back(cell);
  }
  ASSERT_EQ(static_cast<int>(c.cells.size()), c.cells_drawn);
  EXPECT_EQ(order, distinct);
  // The second drawing of the cross's centre costs its two frames like any other cell: 2 * 46 =
  // 92, where 45 different cells would give 90.
  EXPECT_EQ(core.display.Frame(), 2 * c.cells_drawn) << "two frames per cell drawn";
  EXPECT_EQ(seen.count({14, 12}), 0u) << "the start cell stays free";
  EXPECT_EQ(core.game.play.direction, c.direction);
  // A step is one cell of 9 pixels along a single axis. Screen rows count downwards, which makes
  // the step for up negative.
  EXPECT_EQ(core.game.play.step_x, c.direction == kUp ? 0 : 9);
  EXPECT_EQ(core.game.play.step_y, c.direction == kUp ? -9 : 0);
  EXPECT_EQ(core.game.play.quota_factor, quota_factor + c.quota_factor_rise);
}

INSTANTIATE_TEST_SUITE_P(Stages, LayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // Test names within a suite must differ, so a stage can stand only once
                           // in the table.
                           return "Stage" + std::to_string(info.param.stage);
                         });

// The wall layouts as pictures of the 33 x 32 playable cells, row 1 at the
// top and column 1 at the left, read from the screen after BuildWalls: '#' a
// cell whose 81 pixels are all the wall colour 5, '.' a cell all black, '?'
// anything else. The start cell (14, 12) is free in every layout.
using Picture = std::vector<std::string>;

// Stage 2: one bar across row 16, columns 6 to 28, below the start cell.
const Picture kBarPicture = {
    //   5   10   15   20   25   30
    ".................................",  // 1
    ".................................",  // 2
    ".................................",  // 3
    ".................................",  // 4
    ".................................",  // 5
    ".................................",  // 6
    ".................................",  // 7
    ".................................",  // 8
    ".................................",  // 9
    ".................................",  // 10
    ".................................",  // 11
    ".................................",  // 12
    ".................................",  // 13
    ".................................",  // 14
    ".................................",  // 15
    ".....#######################.....",  // 16
    ".................................",  // 17
    ".................................",  // 18
    ".................................",  // 19
    ".................................",  // 20
    ".................................",  // 21
    ".................................",  // 22
    ".................................",  // 23
    ".................................",  // 24
    ".................................",  // 25
    ".................................",  // 26
    ".................................",  // 27
    ".................................",  // 28
    ".................................",  // 29
    ".................................",  // 30
    ".................................",  // 31
    ".................................",  // 32
};

// Stage 3: two upright bars, columns 9 and 25, rows 7 to 26.
const Picture kUprightsPicture = {
    //   5   10   15   20   25   30
    ".................................",  // 1
    ".................................",  // 2
    ".................................",  // 3
    ".................................",  // 4
    ".................................",  // 5
    ".................................",  // 6
    "........#...............#........",  // 7
    "........#...............#........",  // 8
    "........#...............#........",  // 9
    "........#...............#........",  // 10
    "........#...............#........",  // 11
    "........#...............#........",  // 12
    "........#...............#........",  // 13
    "........#...............#........",  // 14
    "........#...............#........",  // 15
    "........#...............#........",  // 16
    "........#...............#........",  // 17
    "........#...............#........",  // 18
    "........#...............#........",  // 19
    "........#...............#........",  // 20
    "........#...............#........",  // 21
    "........#...............#........",  // 22
    "........#...............#........",  // 23
    "........#...............#........",  // 24
    "........#...............#........",  // 25
    "........#...............#........",  // 26
    ".................................",  // 27
    ".................................",  // 28
    ".................................",  // 29
    ".................................",  // 30
    ".................................",  // 31
    ".................................",  // 32
};

// Stage 4: a cross, column 17 from row 6 to 28 and row 15 from column 6 to 28.
const Picture kCrossPicture = {
    //   5   10   15   20   25   30
    ".................................",  // 1
    ".................................",  // 2
    ".................................",  // 3
    ".................................",  // 4
    ".................................",  // 5
    "................#................",  // 6
    "................#................",  // 7
    "................#................",  // 8
    "................#................",  // 9
    "................#................",  // 10
    "................#................",  // 11
    "................#................",  // 12
    "................#................",  // 13
    "................#................",  // 14
    ".....#######################.....",  // 15
    "................#................",  // 16
    "................#................",  // 17
    "................#................",  // 18
    "................#................",  // 19
    "................#................",  // 20
    "................#................",  // 21
    "................#................",  // 22
    "................#................",  // 23
    "................#................",  // 24
    "................#................",  // 25
    "................#................",  // 26
    "................#................",  // 27
    "................#................",  // 28
    ".................................",  // 29
    ".................................",  // 30
    ".................................",  // 31
    ".................................",  // 32
};

// Stage 5: long bars across rows 9 and 25 (columns 6 to 28), short upright bars
// in columns 9 and 25 (rows 14 to 20).
const Picture kBoxPicture = {
    //   5   10   15   20   25   30
    ".................................",  // 1
    ".................................",  // 2
    ".................................",  // 3
    ".................................",  // 4
    ".................................",  // 5
    ".................................",  // 6
    ".................................",  // 7
    ".................................",  // 8
    ".....#######################.....",  // 9
    ".................................",  // 10
    ".................................",  // 11
    ".................................",  // 12
    ".................................",  // 13
    "........#...............#........",  // 14
    "........#...............#........",  // 15
    "........#...............#........",  // 16
    "........#...............#........",  // 17
    "........#...............#........",  // 18
    "........#...............#........",  // 19
    "........#...............#........",  // 20
    ".................................",  // 21
    ".................................",  // 22
    ".................................",  // 23
    ".................................",  // 24
    ".....#######################.....",  // 25
    ".................................",  // 26
    ".................................",  // 27
    ".................................",  // 28
    ".................................",  // 29
    ".................................",  // 30
    ".................................",  // 31
    ".................................",  // 32
};

// Stage 6: bars across rows 8 and 20 (columns 12 to 22) and row 14 (columns 5
// to 14 and 20 to 29), and two diagonals from (5, 23) and (29, 23) down and
// inwards to (10, 28) and (24, 28).
const Picture kBarsAndDiagonalsPicture = {
    //   5   10   15   20   25   30
    ".................................",  // 1
    ".................................",  // 2
    ".................................",  // 3
    ".................................",  // 4
    ".................................",  // 5
    ".................................",  // 6
    ".................................",  // 7
    "...........###########...........",  // 8
    ".................................",  // 9
    ".................................",  // 10
    ".................................",  // 11
    ".................................",  // 12
    ".................................",  // 13
    "....##########.....##########....",  // 14
    ".................................",  // 15
    ".................................",  // 16
    ".................................",  // 17
    ".................................",  // 18
    ".................................",  // 19
    "...........###########...........",  // 20
    ".................................",  // 21
    ".................................",  // 22
    "....#.......................#....",  // 23
    ".....#.....................#.....",  // 24
    "......#...................#......",  // 25
    ".......#.................#.......",  // 26
    "........#...............#........",  // 27
    ".........#.............#.........",  // 28
    ".................................",  // 29
    ".................................",  // 30
    ".................................",  // 31
    ".................................",  // 32
};

// Stage 7 (layout 0): no walls.
const Picture kNoWallsPicture(32, std::string(33, '.'));

// Rows and columns count from 1 but the strings from 0, so cell (17, 6), the top of the cross, is
// found at picture[5][16].
Picture ReadPicture(const Display& display) {
  Picture picture;
  for (int row = 1; row <= 32; ++row) {
    std::string line;
    for (int column = 1; column <= 33; ++column) {
      const std::vector<int> pixels = CellPixels(display, {column, row});
      const auto all = [&](int colour) {
        return std::all_of(pixels.begin(), pixels.end(), [&](int p) { return p == colour; });
      };
      line += all(5) ? '#' : all(0) ? '.' : '?';
    }
    picture.push_back(line);
  }
  return picture;
}

struct PictureCase {
  std::int16_t stage;
  // Points to one of the constant pictures above, which last as long as the program, so copying a
  // case does not copy its 32 strings.
  const Picture* picture;
};

class WallPictureTest : public ::testing::TestWithParam<PictureCase> {};

// LayoutTest follows the cells as they appear; this test looks only at the finished screen, but at
// all 1056 cells and their pixels. A cell that is partly filled or has a wrong colour reads as '?'
// and matches no picture.
TEST_P(WallPictureTest, WallsMatchThePictureCellForCell) {
  const PictureCase& c = GetParam();
  const Picture& expected = *c.picture;
  // The shape of the picture is checked first because the loop below indexes 32 rows; a missing
  // line would make it read past the end.
  ASSERT_EQ(expected.size(), 32u);
  for (const std::string& line : expected) ASSERT_EQ(line.size(), 33u) << line;
  CoreGame core(2);
  // The layout follows from the stage number alone and no earlier stage has to be built. The cases
  // fit (stage - 1) % 6: stages 6 and 12 both give 5, the bars and diagonals.
  core.game.play.stage = c.stage;
  // Ensures that each '#' found later was put there by BuildWalls.
  ASSERT_EQ(ReadPicture(core.display), kNoWallsPicture) << "the playfield starts empty";
  core.Run([&] { BuildWalls(core.game); });
  const Picture seen = ReadPicture(core.display);
  for (int row = 1; row <= 32; ++row) {
    // Comparing line by line makes a failure name the row and print just the two strings that
    // differ.
    EXPECT_EQ(seen[static_cast<std::size_t>(row - 1)], expected[static_cast<std::size_t>(row - 1)])
        << "row " << row;
  }
}

// Stages 2 to 7 have the six layouts; from stage 8 on they come round again.
INSTANTIATE_TEST_SUITE_P(
    Stages, WallPictureTest,
    ::testing::Values(PictureCase{2, &kBarPicture}, PictureCase{3, &kUprightsPicture},
                      PictureCase{4, &kCrossPicture}, PictureCase{5, &kBoxPicture},
                      PictureCase{6, &kBarsAndDiagonalsPicture}, PictureCase{7, &kNoWallsPicture},
                      PictureCase{8, &kBarPicture}, PictureCase{12, &kBarsAndDiagonalsPicture},
                      PictureCase{13, &kNoWallsPicture}),
    [](const ::testing::TestParamInfo<PictureCase>& info) {
      return "Stage" + std::to_string(info.param.stage);
    });

}  // namespace
}  // namespace ormen
