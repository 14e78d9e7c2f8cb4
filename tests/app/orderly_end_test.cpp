// The orderly end of the whole program, as the window's close button (or
// SIGTERM) asks for it: the run ends at the end of that frame with status 0,
// and the settings file holds the five recent names and the Difficulty as
// the settings save writes them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "core/keys.h"
#include "platform/headless/headless_display.h"
#include "records/highscore_file.h"
#include "records/name_entry.h"
#include "tests/support/bot.h"
#include "tests/support/play_dir.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

using testing::PlayDir;

bool InMainMenu(const HeadlessDisplay& display) {
  return display.CurrentMode() == VideoMode::Mode640x480x16 &&
         display.ScreenText(14, 24, 5) == "Spela";
}

// Well into the title sequence: its pictures are up and its colours cycle.
bool InTitleSequence(const HeadlessDisplay& display) {
  return display.CurrentMode() == VideoMode::Mode320x200x256 && display.Frame() >= 120;
}

// The settings file of five empty names and Difficulty `difficulty`.
std::string BlankSettings(const std::string& difficulty) {
  std::string bytes;
  for (int i = 0; i < 5; ++i) bytes += "\"\"\r\n";
  return bytes + difficulty + "\r\n";
}

struct CloseCase {
  const char* what;
  const char* settings_before;  // nullptr: no settings file
  std::function<bool(const HeadlessDisplay&)> close_when;
  std::string settings_after;
};

TEST(OrderlyEnd, ClosingEndsTheRunAndSavesTheSettings) {
  const CloseCase cases[] = {
      {"no settings file, closed in the main menu", nullptr, InMainMenu, BlankSettings("2")},
      {"names and Extrem, written loosely",
       "Kalle\r\n \"Lisa Berg\" \r\n\"G\x94ran\"\r\n\"\"\r\nBo\r\n 5\r\n", InMainMenu,
       "\"Kalle\"\r\n\"Lisa Berg\"\r\n\"G\x94ran\"\r\n\"\"\r\n\"Bo\"\r\n5\r\n"},
      {"Difficulty 4 is kept", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\nAnna\r\n4\r\n", InMainMenu,
       "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Anna\"\r\n4\r\n"},
      {"Difficulty 7 becomes 2", "a\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n7\r\n", InMainMenu,
       "\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n\"e\"\r\n2\r\n"},
      {"closed during the title sequence", "\"\"\r\n\"\"\r\n\"\"\r\nKalle\r\n\"\"\r\n3\r\n",
       InTitleSequence, "\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n\"\"\r\n3\r\n"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDir dir;
    if (c.settings_before != nullptr) dir.Write("namn.dat", c.settings_before);
    HeadlessOptions options;
    options.frame_limit = 20000;  // a run that does not end stops here
    HeadlessDisplay display(options);
    long close_frame = -1;
    display.OnFrame([&](HeadlessDisplay& d) {
      if (close_frame < 0 && c.close_when(d)) {
        close_frame = d.Frame();
        d.RequestClose();
      }
    });

    const ProgramResult result = RunProgram(display);

    ASSERT_GT(close_frame, 0) << "the screen to close on never came";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.frames, close_frame) << "the run ends at the end of the frame";
    EXPECT_EQ(dir.Read("namn.dat"), c.settings_after);
  }
}

TEST(OrderlyEnd, ASavePointSavesTheSettingsAndTheRunGoesOn) {
  PlayDir dir;
  dir.Write("namn.dat", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\nAnna\r\n4\r\n");
  HeadlessOptions options;
  options.frame_limit = 3000;
  HeadlessDisplay display(options);
  long saved_at = -1;
  std::string saved;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (saved_at < 0 && InMainMenu(d)) {
      saved_at = d.Frame();
      dir.Write("namn.dat", "");  // what the save point writes, alone
      d.RequestSave();
    } else if (saved_at > 0 && d.Frame() == saved_at + 1) {
      saved = dir.Read("namn.dat");
      d.QueueKey("l");  // the Level menu: the program still takes keys
    }
  });

  const ProgramResult result = RunProgram(display);

  ASSERT_GT(saved_at, 0);
  EXPECT_EQ(saved, "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Anna\"\r\n4\r\n");
  EXPECT_TRUE(result.stopped) << "the run went on to its frame limit";
  EXPECT_EQ(result.frames, 3000);
  EXPECT_EQ(display.ScreenText(14, 24, 4), "Lätt") << "the Level menu came";
}

// True `frames` frames after it is first asked.
testing::Script::Shows FramesLater(int frames) {
  auto left = std::make_shared<int>(frames);
  return [left](HeadlessDisplay&) { return --*left < 0; };
}

struct WaitCase {
  const char* what;
  int difficulty;                               // in force at start
  int saved;                                    // in the settings file after the close
  enum { kNoBot, kStartsGames, kPlays } bot;    // kPlays: steers to score points
  std::function<void(testing::Script&)> steps;  // up to the screen to close on
  const char* names_after = nullptr;            // the recent names saved; nullptr: as before
};

// Wherever the program waits, closing the window saves the recent names and
// the Difficulty in force at that moment.
TEST(OrderlyEnd, ClosingAtEveryWaitingPointSavesTheDifficultyInForce) {
  using namespace testing;  // NOLINT: the screens
  // The bot presses the key that starts the game at the stage banner.
  auto to_play = [](Script& s) { s.Press("main menu", MainMenuShows, {"s"}); };
  const WaitCase cases[] = {
      {"main menu", 5, 5, WaitCase::kNoBot,
       [](Script& s) { s.Then("main menu", MainMenuShows, [](HeadlessDisplay&) {}); }},
      {"difficulty menu", 5, 5, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"l"})
             .Then("difficulty menu", DifficultyMenuShows, [](HeadlessDisplay&) {})
             .Then("faded in", FramesLater(60), [](HeadlessDisplay&) {});
       }},
      {"difficulty menu, cursor moved off Extrem", 5, 5, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"l"})
             .Press("difficulty menu", DifficultyMenuShows, {kDownKey})
             .Then("the cursor moved", FramesLater(5), [](HeadlessDisplay&) {});
       }},
      {"difficulty menu, cursor moved off Mellan", 2, 2, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"l"})
             .Press("difficulty menu", DifficultyMenuShows, {kUpKey, kUpKey})
             .Then("the cursor moved", FramesLater(5), [](HeadlessDisplay&) {});
       }},
      {"main menu after Svår was chosen", 5, 3, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"l"})
             .Press("difficulty menu", DifficultyMenuShows, {"s"})
             .Then("back in the main menu", MainMenuShows, [](HeadlessDisplay&) {});
       }},
      {"stage banner", 5, 5, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"s"})
             .Then("the banner", StageBannerShows, [](HeadlessDisplay&) {});
       }},
      {"play", 3, 3, WaitCase::kStartsGames,
       [&](Script& s) {
         to_play(s);
         s.Then("play", SnakeShows, [](HeadlessDisplay&) {
          }).Then("some ticks", FramesLater(30), [](HeadlessDisplay&) {});
       }},
      {"pause", 5, 5, WaitCase::kStartsGames,
       [&](Script& s) {
         to_play(s);
         s.Press("play", SnakeShows, {kEnterKey}).Then("paused", PauseShows, [](HeadlessDisplay&) {
         });
       }},
      {"game over", 5, 5, WaitCase::kStartsGames,
       [&](Script& s) {
         to_play(s);
         s.Press("play", SnakeShows, {kEscKey})
             .Then("game over", GameOverShows, [](HeadlessDisplay&) {});
       }},
      {"play-again question", 1, 1, WaitCase::kStartsGames,
       [&](Script& s) {
         to_play(s);
         s.Press("play", SnakeShows, {kEscKey})
             .Press("game over", GameOverShows, {" "})
             .Then("the question", QuestionShows, [](HeadlessDisplay&) {});
       }},
      {"name entry, a name half typed", 5, 5, WaitCase::kPlays,
       [&](Script& s) {
         to_play(s);
         s.Press("points scored", PointsShow, {kEscKey})
             .Press("name prompt", NamePromptShows, {"Z", "e"})
             .Then("typed", FramesLater(3), [](HeadlessDisplay&) {});
       },
       // The name so far is entered, as Enter enters it.
       "\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n\"Ze\"\r\n"},
      {"exit sequence", 5, 5, WaitCase::kNoBot,
       [](Script& s) {
         s.Press("main menu", MainMenuShows, {"a"})
             .Then("under way", FramesLater(40), [](HeadlessDisplay&) {});
       }},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDir dir;
    const std::string names = "\"Kalle\"\r\n\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n";
    dir.Write("namn.dat", names + std::to_string(c.difficulty) + "\r\n");
    HeadlessOptions options;
    options.frame_limit = 60000;
    HeadlessDisplay display(options);
    BotOptions bot_options;
    bot_options.steer = c.bot == WaitCase::kPlays;
    bot_options.start_games = c.bot != WaitCase::kNoBot;
    PlayerBot bot(display, bot_options);
    Script script;
    c.steps(script);
    bool closed = false;
    script.Then(
        "the screen to close on", [](HeadlessDisplay&) { return true; },
        [&closed](HeadlessDisplay& d) {
          closed = true;
          d.RequestClose();
        });
    script.Attach(display);

    const ProgramResult result = RunProgram(display);

    ASSERT_TRUE(closed) << "waited for " << script.Waiting();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(dir.Read("namn.dat"), (c.names_after != nullptr ? c.names_after : names) +
                                        std::to_string(c.saved) + "\r\n");
  }
}

// The rows of Extrem's table file with points, as "name score", the name's
// trailing blanks dropped.
std::vector<std::string> ScoredRows() {
  HeadlessDisplay display;
  Game game(display);
  game.difficulty = 5;
  LoadHighscores(game);
  std::vector<std::string> rows;
  for (std::size_t i = 1; i <= kTenthPlace; ++i) {
    if (game.highscores[i].score == 0) continue;
    Text name = game.highscores[i].name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    rows.push_back(name + " " + std::to_string(game.highscores[i].score));
  }
  return rows;
}

// Another game in the play directory puts "Other" with 1 point into
// Extrem's table, as its save does.
void AnotherGamesResult() {
  HeadlessDisplay display;
  Game game(display);
  game.difficulty = 5;
  LoadHighscores(game);
  game.highscores[11] = {Cp437("Other           "), 1};
  InsertHighscore(game);
  SaveHighscores(game);
}

struct PendingCase {
  const char* what;
  const char* names_before;  // the five recent names
  std::vector<std::string> typed;
  bool save_point;        // hidden at the prompt: a save point, then more keys and Enter
  const char* kept_name;  // in the table
  const char* names_after;
};

// A result waiting for its name when the window is closed is kept with the
// name so far (none typed: the newest recent name, as Tab gives it), and
// the name is remembered as Enter would. A save point keeps it the same
// way, and the name then entered takes its row: one row for the result,
// beside another game's saved meanwhile.
TEST(OrderlyEnd, AResultWaitingForItsNameIsKept) {
  using namespace testing;  // NOLINT: the screens
  const std::string names = "\"Kalle\"\r\n\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n";
  const std::string blank = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
  const PendingCase cases[] = {
      {"two letters typed",
       names.c_str(),
       {"Z", "e"},
       false,
       "Ze",
       "\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n\"Ze\"\r\n"},
      {"a name typed and taken back", names.c_str(), {"Z", "\b"}, false, "Bo", names.c_str()},
      {"none typed: the newest name", names.c_str(), {}, false, "Bo", names.c_str()},
      {"none typed and no names: a blank name", blank.c_str(), {}, false, "", blank.c_str()},
      {"a save point, then Enter",
       names.c_str(),
       {"Z", "e"},
       true,
       "Zed",
       "\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n\"Zed\"\r\n"},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDir dir;
    dir.Write("namn.dat", std::string(c.names_before) + "5\r\n");
    HeadlessOptions options;
    options.frame_limit = 60000;
    HeadlessDisplay display(options);
    PlayerBot bot(display, {.steer = true, .start_games = true});
    std::vector<std::string> at_save_point;
    std::string settings_at_save_point;
    Script script;
    script.Press("main menu", MainMenuShows, {"s"})
        .Press("points scored", PointsShow, {kEscKey})
        .Press("name prompt", NamePromptShows, c.typed);
    if (c.save_point) {
      script.Then("typed", FramesLater(3), [](HeadlessDisplay& d) { d.RequestSave(); })
          .Then("saved", FramesLater(1),
                [&](HeadlessDisplay& d) {
                  at_save_point = ScoredRows();
                  settings_at_save_point = dir.Read("namn.dat");
                  AnotherGamesResult();
                  d.QueueKey("d");
                  d.QueueKey(kEnterKey);
                })
          .Then("the question", QuestionShows, [](HeadlessDisplay& d) { d.RequestClose(); });
    } else {
      script.Then("typed", FramesLater(3), [](HeadlessDisplay& d) { d.RequestClose(); });
    }
    script.Attach(display);

    const ProgramResult result = RunProgram(display);

    ASSERT_TRUE(script.Done()) << "waited for " << script.Waiting();
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> rows = ScoredRows();
    ASSERT_FALSE(rows.empty()) << "the result is in the table";
    const std::string score = rows[0].substr(rows[0].rfind(' ') + 1);
    if (c.save_point) {
      EXPECT_EQ(at_save_point, std::vector<std::string>{"Ze " + score}) << "the name so far";
      EXPECT_EQ(settings_at_save_point, "\"\"\r\n\"Lisa\"\r\n\"\"\r\n\"Bo\"\r\n\"Ze\"\r\n5\r\n");
      EXPECT_EQ(rows,
                (std::vector<std::string>{std::string(c.kept_name) + " " + score, "Other 1"}));
    } else {
      EXPECT_EQ(rows, std::vector<std::string>{std::string(c.kept_name) + " " + score});
    }
    EXPECT_EQ(dir.Read("namn.dat"), std::string(c.names_after) + "5\r\n");
  }
}

}  // namespace
}  // namespace ormen
