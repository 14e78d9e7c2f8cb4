// Two whole runs of the program, headless, in the same directory. The first:
// the main menu, a game played by the bot into stage 2 and ended with Esc, a
// new highscore entered by name, "n", the difficulty menu, another game that
// ends in "Game Over", "n", Avsluta and the exit sequence. The second: the
// name in the table of its Difficulty, recalled with Tab at the next name
// entry, and a run stopped without an orderly end that leaves the settings
// file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "records/highscore_file.h"
#include "tests/support/bot.h"
#include "tests/support/game_fixture.h"
#include "tests/support/records_fixture.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

// True once the snake moves again after the banner of a cleared stage.
Script::Shows InStageTwo() {
  auto cleared = std::make_shared<bool>(false);
  return [cleared](HeadlessDisplay& d) {
    if (d.ScreenText(16, 18, 18) == "för att fortsätta.") *cleared = true;
    return *cleared && d.ScreenText(16, 18, 18) != "för att fortsätta." && SnakeShows(d);
  };
}

HeadlessOptions SessionOptions() {
  HeadlessOptions options;
  options.frame_limit = 200000;
  return options;
}

BotOptions Steering() {
  BotOptions options;
  options.start_games = true;
  options.continue_stages = true;
  return options;
}

const std::string kSettingsBefore = "\"\"\r\n\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n\"Bo\"\r\n5\r\n";
// The name entered last is the most recent; the Difficulty is the one chosen last.
const std::string kSettingsAfter = "\"\"\r\n\"Kalle\"\r\n\"Lisa\"\r\n\"Bo\"\r\n\"ADa\"\r\n2\r\n";

HighscoreTable LoadTable(Difficulty difficulty) {
  HeadlessDisplay reader;
  Game game(reader);
  game.difficulty = difficulty;
  LoadHighscores(game);
  return game.highscores;
}

TEST(RecordsSession, TwoRunsKeepTheHighscoreAndTheRecentName) {
  PlayDir dir;
  dir.Write("namn.dat", kSettingsBefore);

  // --- The first run, at Extrem from the settings file.
  {
    HeadlessDisplay display(SessionOptions());
    PlayerBot bot(display, Steering());
    Script script;
    script.Press("the main menu", MainMenuShows, {"s"})
        .Press("stage 2", InStageTwo(), {kEscKey})
        .Press("the name entry", NamePromptShows, {"a", "D", "a", kEnterKey})
        .Press("the question", QuestionShows, {"n"})
        .Press("the main menu again", MainMenuShows, {"l"})
        .Press("the difficulty menu", DifficultyMenuShows, {"m"})
        .Press("the main menu with Mellan", MainMenuShows, {"s"})
        .Press("the second game", SnakeShows, {kEscKey})
        .Press("Game Over", GameOverShows, {" "})
        .Press("the question again", QuestionShows, {"n"})
        .Press("the last main menu", MainMenuShows, {"a"});
    script.Attach(display);

    const ProgramResult result = RunProgram(display);
    ASSERT_FALSE(result.stopped) << "waiting for " << script.Waiting();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(display.GetPixel(320, 220), 15) << "the exit sequence's dot";
  }
  EXPECT_EQ(dir.Read("namn.dat"), kSettingsAfter);
  EXPECT_EQ(dir.Read("hi2.dat").size(), 0U) << "shown, never saved";
  const HighscoreTable extrem = LoadTable(5);
  EXPECT_EQ(extrem[1].name, TableName("ADa"));
  // Stage 1 of Extrem asks for two foods of 5 points each.
  EXPECT_GE(extrem[1].score, 10);
  EXPECT_EQ(extrem[1].score % 5, 0);
  EXPECT_EQ(extrem[2].score, 0);

  // --- The second run, at Mellan from the settings file.
  {
    HeadlessDisplay display(SessionOptions());
    PlayerBot bot(display, Steering());
    Script script;
    std::string mellan_title;
    std::string extrem_title;
    std::string extrem_first_row;
    script
        .Then("the main menu", MainMenuShows,
              [&](HeadlessDisplay& d) {
                mellan_title = d.ScreenText(7, 53, 18);
                EXPECT_EQ(d.ScreenText(10, 51, 22), std::string(22, ' '));
                d.QueueKey("l");
              })
        .Press("the difficulty menu", DifficultyMenuShows, {"e"})
        .Then("the main menu with Extrem", MainMenuShows,
              [&](HeadlessDisplay& d) {
                extrem_title = d.ScreenText(7, 53, 18);
                extrem_first_row = d.ScreenText(10, 51, 22);
                d.QueueKey("s");
              })
        .Press("the first points", PointsShow, {kEscKey})
        .Press("the name entry", NamePromptShows, {kTabKey})
        .Press("the recalled name",
               [](HeadlessDisplay& d) { return d.ScreenText(23, 56, 5) == "ADa_ "; }, {kEnterKey})
        // Stopped here: no orderly end, so the settings are not saved.
        .Then("the question", QuestionShows, [](HeadlessDisplay& d) { d.Stop(); });
    script.Attach(display);

    const ProgramResult result = RunProgram(display);
    EXPECT_TRUE(script.Done()) << "waiting for " << script.Waiting();
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(mellan_title, "Highscore - Mellan");
    EXPECT_EQ(extrem_title, "Highscore - Extrem");
    EXPECT_EQ(extrem_first_row, "ADa             " + std::string(" ") +
                                    std::string(5 - std::to_string(extrem[1].score).size(), ' ') +
                                    std::to_string(extrem[1].score));
  }
  EXPECT_EQ(dir.Read("namn.dat"), kSettingsAfter) << "the file as the first run left it";
  const HighscoreTable again = LoadTable(5);
  EXPECT_EQ(again[1].name, TableName("ADa"));
  EXPECT_EQ(again[2].name, TableName("ADa"));
  EXPECT_GT(again[2].score, 0);
  EXPECT_EQ(again[3].score, 0);
}

}  // namespace
}  // namespace ormen
