// A whole run of the program, headless: start-up with a settings file, the
// main menu, a game played by the bot and ended with Esc after its first
// points, the name entry, the difficulty menu, Avsluta and the exit sequence;
// then the files the run leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/program.h"
#include "records/highscore_file.h"
#include "tests/support/bot.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

// Answers the screens of the menus and records the way a player would: Spela
// first, "n" after the game, then Level with Mellan, then Avsluta.
struct Player {
  int main_menu_visits = 0;
  bool in_main_menu = false;
  bool in_difficulty_menu = false;
  bool escaped = false;
  bool named = false;
  bool answered = false;
  bool saw_game_over = false;

  void Press(HeadlessDisplay& display, const std::string& key) { display.QueueKey(key); }

  void OnFrame(HeadlessDisplay& d) {
    if (d.CurrentMode() != VideoMode::Mode640x480x16) return;
    const bool main_menu = d.ScreenText(14, 24, 5) == "Spela";
    const bool difficulty_menu = d.ScreenText(14, 24, 4) == "Lätt";
    const bool new_main_visit = main_menu && !in_main_menu;
    const bool new_difficulty_visit = difficulty_menu && !in_difficulty_menu;
    in_main_menu = main_menu;
    in_difficulty_menu = difficulty_menu;
    if (d.KeyWaiting()) return;
    if (new_main_visit) {
      ++main_menu_visits;
      Press(d, main_menu_visits == 1 ? "s" : main_menu_visits == 2 ? "l" : "a");
    } else if (new_difficulty_visit) {
      Press(d, "m");
    } else if (!escaped && d.ScreenText(23, 50, 7) == "Poäng: " &&
               d.ScreenText(23, 50, 12) != "Poäng:     0") {
      escaped = true;
      Press(d, kEscKey);
    } else if (!named && d.ScreenText(23, 50, 7) == "Namn: _") {
      named = true;
      for (const char* key : {"a", "D", "a", "\r"}) Press(d, key);
    } else if (d.ScreenText(14, 22, 9) == "Game Over") {
      saw_game_over = true;
      Press(d, " ");
    } else if (!answered && d.ScreenText(15, 17, 19) == "Vill du spela igen?") {
      answered = true;
      Press(d, "n");
    }
  }
};

TEST(RecordsSession, PlayEnterNameChangeDifficultyAndLeave) {
  PlayDir dir;
  dir.Write("namn.dat", "\"\"\r\n\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n\"Bo\"\r\n5\r\n");
  HeadlessOptions options;
  options.frame_limit = 200000;
  HeadlessDisplay display(options);
  BotOptions bot_options;
  bot_options.start_games = true;
  bot_options.continue_stages = true;
  PlayerBot bot(display, bot_options);
  auto player = std::make_shared<Player>();
  display.OnFrame([player](HeadlessDisplay& d) { player->OnFrame(d); });

  const ProgramResult result = RunProgram(display);
  ASSERT_FALSE(result.stopped) << "the run did not end; main menu visits "
                               << player->main_menu_visits;
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_TRUE(player->escaped);
  EXPECT_TRUE(player->named);
  EXPECT_FALSE(player->saw_game_over);
  EXPECT_EQ(player->main_menu_visits, 3);

  // The name is the most recent one and the Difficulty the one chosen last.
  EXPECT_EQ(dir.Read("namn.dat"),
            "\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n\"Bo\"\r\n\"ADa\"\r\n2\r\n");
  // The game was played at Extrem and its table holds the new result.
  EXPECT_EQ(dir.Read("hi5.dat").size(), 180U);
  EXPECT_EQ(dir.Read("hi2.dat").size(), 0U) << "shown, never saved";
  HeadlessDisplay reader;
  Game game(reader);
  game.difficulty = 5;
  LoadHighscores(game);
  EXPECT_EQ(game.highscores[1].name, TableName("ADa"));
  EXPECT_GE(game.highscores[1].score, 5);
  EXPECT_EQ(game.highscores[1].score % 5, 0);
  EXPECT_EQ(game.highscores[2].score, 0);
  // The exit sequence's dot.
  EXPECT_EQ(display.GetPixel(320, 220), 15);
}

}  // namespace
}  // namespace ormen
