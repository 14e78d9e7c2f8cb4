// The whole program, headless: the start-up order, the outer loop from the
// stage banner to the game-over dialogue and back, Alt+F4 in play, and long
// runs with the player bot.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/keys.h"
#include "platform/headless/headless_display.h"
#include "tests/support/bot.h"
#include "tests/support/game_fixture.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::BotOptions;
using testing::Cell;
using testing::PlayDir;
using testing::PlayerBot;
using testing::SnakeCells;

HeadlessOptions Limit(long frames) {
  HeadlessOptions options;
  options.frame_limit = frames;
  return options;
}

// Through the main menu and the stage banner, without steering.
BotOptions ToTheGame() {
  BotOptions options;
  options.steer = false;
  options.play_from_menu = true;
  options.start_games = true;
  return options;
}

std::string Settings(int difficulty) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += "\"\"\r\n";
  return text + std::to_string(difficulty) + "\r\n";
}

TEST(StartUpTest, RunsThroughTheMenuAndTheBannerIntoTheFirstTick) {
  PlayDir dir;
  HeadlessDisplay display(Limit(20000));
  PlayerBot bot(display, ToTheGame());
  bool banner_seen = false;
  std::set<Cell> first_snake;
  std::string title, rule, version, score_line, banner_row;
  int frame_colour = -1;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    if (d.ScreenText(13, 22, 9) == "LEVEL:  1" && d.ScreenText(16, 20, 15) == "för att starta.") {
      banner_seen = true;
    }
    const std::set<Cell> snake = SnakeCells(d);
    if (snake.empty()) return;
    first_snake = snake;
    title = d.ScreenText(7, 53, 18);
    rule = d.ScreenText(26, 1, 80);
    version = d.ScreenText(27, 65, 9);
    score_line = d.ScreenText(23, 50, 12);
    banner_row = d.ScreenText(15, 15, 23);
    frame_colour = d.GetPixel(45, 81);
    d.Stop();
  });
  const ProgramResult result = RunProgram(display);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.message, "");
  EXPECT_TRUE(banner_seen);
  EXPECT_EQ(first_snake, (std::set<Cell>{{15, 12}})) << "the start cell itself is not drawn";
  EXPECT_EQ(title, "Highscore - Mellan");
  EXPECT_EQ(rule, std::string(80, '-'));
  EXPECT_EQ(version, "Ver: 2.01");
  EXPECT_EQ(score_line, "Poäng:     0");
  EXPECT_EQ(banner_row, std::string(23, ' '));
  EXPECT_EQ(frame_colour, 5);
  // The settings file was made (empty) and the table of Mellan read.
  EXPECT_TRUE(dir.Exists("namn.dat"));
  EXPECT_TRUE(dir.Exists("hi2.dat"));
}

// What a run shows once its main menu has stood a second: the screen, its
// colours, and whether the title show came before.
struct MenuReached {
  long first_menu_frame = -1;
  bool title_show = false;
  std::vector<std::uint8_t> screen;
  std::vector<Rgb> colours;
};

MenuReached RunToTheMenu(ProgramStart start) {
  HeadlessDisplay display(Limit(20000));
  MenuReached reached;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() == VideoMode::Mode320x200x256) reached.title_show = true;
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    if (reached.first_menu_frame < 0 && d.ScreenText(14, 24, 5) == "Spela")
      reached.first_menu_frame = d.Frame();
    if (reached.first_menu_frame < 0 || d.Frame() < reached.first_menu_frame + 60) return;
    reached.screen.assign(d.FrameBuffer().begin(), d.FrameBuffer().end());
    for (int i = 0; i <= 15; ++i) reached.colours.push_back(d.ReadColourRegister(i));
    d.Stop();
  });
  RunProgram(display, start);
  return reached;
}

// A run started past the title show (the page's, back from a kept game
// watched) comes at once to the main menu the show would have led to.
TEST(StartUpTest, AStartPastTheTitleShowComesToTheSameMenuAtOnce) {
  PlayDir dir;
  const MenuReached shown = RunToTheMenu({});
  const MenuReached past = RunToTheMenu({.title_show = false});
  EXPECT_TRUE(shown.title_show);
  EXPECT_FALSE(past.title_show);
  ASSERT_GE(past.first_menu_frame, 0);
  EXPECT_LT(past.first_menu_frame, 60);
  EXPECT_GT(shown.first_menu_frame, past.first_menu_frame + 180) << "the show's seconds";
  ASSERT_FALSE(shown.screen.empty());
  EXPECT_TRUE(past.screen == shown.screen) << "the same screen";
  EXPECT_EQ(past.colours, shown.colours);
}

TEST(StartUpTest, DifficultyOutsideOneToFiveBecomesTwo) {
  struct Case {
    int stored;
    const char* title;
    const char* table_file;
  };
  const Case cases[] = {
      {0, "Highscore - Mellan", "hi2.dat"},  {6, "Highscore - Mellan", "hi2.dat"},
      {-3, "Highscore - Mellan", "hi2.dat"}, {1, " Highscore - Lätt ", "hi1.dat"},
      {5, "Highscore - Extrem", "hi5.dat"},  {4, "                  ", "hi4.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stored Difficulty " << c.stored);
    PlayDir dir;
    dir.Write("namn.dat", Settings(c.stored));
    HeadlessDisplay display(Limit(20000));
    std::string title;
    display.OnFrame([&](HeadlessDisplay& d) {
      if (d.CurrentMode() == VideoMode::Mode640x480x16 && d.ScreenText(14, 24, 5) == "Spela") {
        title = d.ScreenText(7, 53, 18);
        d.Stop();
      }
    });
    EXPECT_TRUE(RunProgram(display).stopped);
    EXPECT_EQ(title, c.title);
    EXPECT_TRUE(dir.Exists(c.table_file));
  }
}

TEST(PlayLoopTest, AltF4FadesOutSavesTheSettingsAndEnds) {
  PlayDir dir;
  // Unquoted names: the file only comes back quoted if the settings are saved.
  dir.Write("namn.dat", "Kalle\r\n\r\n\r\n\r\nLisa\r\n3\r\n");
  HeadlessDisplay display(Limit(20000));
  PlayerBot bot(display, ToTheGame());
  long pressed_at = -1;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    if (pressed_at < 0 && !SnakeCells(d).empty()) {
      d.QueueKey(ExtendedKey(107));
      pressed_at = d.Frame();
    }
  });
  const ProgramResult result = RunProgram(display);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.message, "");
  ASSERT_GT(pressed_at, 0);
  // The rest of the tick's wipe (Svår: at most 3 frames), then the fade-out.
  EXPECT_GE(result.frames - pressed_at, 21);
  EXPECT_LE(result.frames - pressed_at, 24);
  EXPECT_EQ(dir.Read("namn.dat"), "\"Kalle\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n3\r\n");
  for (int c = 1; c <= 14; ++c) EXPECT_EQ(display.ReadColourRegister(c), (Rgb{0, 0, 0})) << c;
}

TEST(OuterLoopTest, EscEndsTheGameAndYesStartsTheNext) {
  PlayDir dir;
  HeadlessDisplay display(Limit(30000));
  BotOptions options = ToTheGame();
  options.answer_dialogues = true;
  PlayerBot bot(display, options);
  int games = 0;
  bool in_game = false;
  bool game_over_seen = false;
  std::string bar_at_second_banner;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    const bool snake = !SnakeCells(d).empty();
    if (snake && !in_game) {
      ++games;
      in_game = true;
      if (games == 2) d.Stop();
      d.QueueKey("\x1b");
    }
    if (!snake) in_game = false;
    if (d.ScreenText(14, 22, 9) == "Game Over") game_over_seen = true;
    if (games == 1 && game_over_seen && d.ScreenText(13, 22, 9) == "LEVEL:  1") {
      // The score bar is the stub again at the next banner.
      bar_at_second_banner =
          std::to_string(d.GetPixel(602, 304)) + std::to_string(d.GetPixel(602, 305));
    }
  });
  const ProgramResult result = RunProgram(display);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(games, 2);
  EXPECT_TRUE(game_over_seen) << "a score of 0 enters no table";
  EXPECT_EQ(bar_at_second_banner, "05");
}

// Game after game, played by the bot through the whole program.
TEST(SoakTest, BotPlaysGamesThroughTheWholeProgram) {
  PlayDir dir;
  dir.Write("namn.dat", Settings(5));
  HeadlessDisplay display(Limit(25000));
  PlayerBot bot(display, BotOptions::Everything());
  const ProgramResult result = RunProgram(display);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.message, "");
  EXPECT_GT(bot.stats().ticks, 6000);
  EXPECT_EQ(dir.Read("hi5.dat").size(), 180u) << "a highscore was entered and saved";
}

}  // namespace
}  // namespace ormen
