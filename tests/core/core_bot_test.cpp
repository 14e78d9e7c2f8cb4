// The player bot of the tests: it finds the head and the food on the screen
// alone and plays stages through.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/cell_painter.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "tests/support/bot.h"
#include "tests/support/game_fixture.h"

namespace ormen {
namespace {

using testing::BotOptions;
using testing::Cell;
using testing::CoreGame;
using testing::PlayerBot;
using testing::SnakeCells;
using testing::WallCells;

// The start of a game as the outer loop makes it, without banner and fade.
void StartGame(CoreGame& core) {
  // The reset comes first because PlaceFood writes the food's position into the play state, and
  // the clearing comes before the food because food goes on an empty cell of the screen.
  core.game.play = PlayState{};
  ClearPlayfield(core.game);
  PlaceFood(core.game);
}

BotOptions Stages() {
  BotOptions options;
  // Without this the banner after a cleared stage would wait for its key and the next stage would
  // never start.
  options.continue_stages = true;
  return options;
}

struct BotCase {
  Difficulty difficulty;
  double seed;
};

class BotStageOneTest : public ::testing::TestWithParam<BotCase> {};

TEST_P(BotStageOneTest, ClearsStageOne) {
  const BotCase& c = GetParam();
  CoreGame core(c.difficulty, 60000);
  core.display.SeedRandom(c.seed);
  PlayerBot bot(core.display, Stages());
  // The bot's view of the head and the food agrees with the play state.
  long checked = 0;
  long ticks_seen = 0;
  core.display.OnFrame([&](HeadlessDisplay& d) {
    const PlayState& play = core.game.play;
    const bool food_under_head = play.food_x == play.head_x && play.food_y == play.head_y;
    // A tick can last several frames, so the positions are compared once per new tick count of the
    // bot. Frames with the head on the food are passed over, as one cell cannot show both.
    if (bot.stats().ticks != ticks_seen && play.stage == 1 && !food_under_head) {
      ticks_seen = bot.stats().ticks;
      // Cell centres lie nine pixels apart, counted from (47, 83): a head at (173, 191) is in
      // column 126 / 9 = 14 and row 108 / 9 = 12.
      EXPECT_EQ(bot.stats().head.column, (core.game.play.head_x - 47) / 9);
      EXPECT_EQ(bot.stats().head.row, (core.game.play.head_y - 83) / 9);
      EXPECT_EQ(bot.stats().food.column, (core.game.play.food_x - 47) / 9);
      EXPECT_EQ(bot.stats().food.row, (core.game.play.food_y - 83) / 9);
      ++checked;
    }
    // Asking for a snake on the screen as well makes sure that stage 2 is being played, not just
    // counted, when the run stops.
    if (core.game.play.stage == 2 && !SnakeCells(d).empty()) d.Stop();
  });
  StartGame(core);
  bool game_over = false;
  const ProgramResult result = core.Run([&] {
    RunPlayLoop(core.game);
    // Reached when the play loop returns by itself, that is at the end of the game; a Stop ends
    // the run inside the loop and leaves the flag false.
    game_over = true;
  });
  EXPECT_FALSE(game_over) << "the bot ran into something";
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(core.game.play.stage, 2);
  EXPECT_GT(checked, 10);
  EXPECT_EQ(bot.stats().trapped_ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, BotStageOneTest,
                         ::testing::Values(BotCase{5, 1}, BotCase{5, 2}, BotCase{5, 3},
                                           BotCase{1, 4}, BotCase{2, 5}, BotCase{3, 6},
                                           BotCase{4, 7}));

TEST(BotTest, ReachesStageThreeAndPlaysBetweenItsWalls) {
  CoreGame core(5, 60000);
  PlayerBot bot(core.display, Stages());
  long stage_three_ticks = -1;
  core.display.OnFrame([&](HeadlessDisplay& d) {
    if (core.game.play.stage < 3 || SnakeCells(d).empty()) return;
    // The bot's tick count at the first sight of the snake in stage 3 is the mark, with -1 for
    // "not there yet": first seen at tick 400, the run stops at 405.
    if (stage_three_ticks < 0) stage_three_ticks = bot.stats().ticks;
    if (bot.stats().ticks - stage_three_ticks >= 5) d.Stop();
  });
  StartGame(core);
  bool game_over = false;
  const ProgramResult result = core.Run([&] {
    RunPlayLoop(core.game);
    game_over = true;
  });
  EXPECT_FALSE(game_over);
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(core.game.play.stage, 3);
  // The two upright bars of stage 3.
  std::set<Cell> walls;
  // Twenty rows in two columns make 40 cells. The sets must be equal, so a stray wall cell fails
  // the test as a missing one does.
  for (int row = 7; row <= 26; ++row) {
    walls.insert({9, row});
    walls.insert({25, row});
  }
  EXPECT_EQ(WallCells(core.display), walls);
}

// Stages 2 to 12 bring every wall layout twice.
TEST(BotTest, PlaysThroughEveryWallLayout) {
  for (const Difficulty difficulty : {5, 3}) {
    SCOPED_TRACE(::testing::Message() << "Difficulty " << difficulty);
    CoreGame core(difficulty, 400000);
    PlayerBot bot(core.display, Stages());
    core.display.OnFrame([&](HeadlessDisplay& d) {
      if (core.game.play.stage == 13) d.Stop();
    });
    StartGame(core);
    bool game_over = false;
    core.Run([&] {
      RunPlayLoop(core.game);
      game_over = true;
    });
    EXPECT_FALSE(game_over) << "at stage " << core.game.play.stage;
    // A run cut short would leave game_over false too, so the stage number has to show that the
    // bot got through.
    EXPECT_EQ(core.game.play.stage, 13);
  }
}

TEST(BotTest, PressesNothingWithoutAGame) {
  // A still screen with the stage banner: only the options make it press.
  for (const bool start_games : {false, true}) {
    CoreGame core(2, 200);
    BotOptions options;
    options.start_games = start_games;
    PlayerBot bot(core.display, options);
    core.display.SetTextCursor(15, 15);
    core.display.PrintText(Cp437("Tryck på valfri tangent"));
    core.display.SetTextCursor(16, 20);
    core.display.PrintText(Cp437("för att starta."));
    // Ten retraces give the bot ten frames to look at. Nothing here reads the keyboard, so a key
    // it pressed is still waiting afterwards.
    core.Run([&] {
      for (int frame = 0; frame < 10; ++frame) core.display.WaitVerticalRetrace();
    });
    EXPECT_EQ(core.display.KeyWaiting(), start_games);
    EXPECT_EQ(bot.stats().ticks, 0);
  }
}

}  // namespace
}  // namespace ormen
