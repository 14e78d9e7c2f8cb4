// The game-over dialogue: the score line, the tenth-place test, "Game Over",
// the question and its keys, Alt+F4 with the settings save.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/flow.h"
#include "records/game_over.h"
#include "records/highscore_file.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

// What the screen showed during the dialogue.
struct Seen {
  bool game_over = false;   // "Game Over"
  bool score_line = false;  // the expected score line beside it
  bool prompt = false;      // the name entry's prompt
  bool question = false;    // "Vill du spela igen?" with "(j/n)"
  bool main_menu = false;   // the main menu's entries
};

class GameOverTest : public RecordsTest {
 protected:
  GameOverTest() : seen(std::make_shared<Seen>()) {}

  // Watches the screen; `score_line` is the 12 characters expected at row
  // 16, column 21 while "Game Over" shows.
  void Watch(const std::string& score_line) {
    display.OnFrame([seen = seen, score_line](HeadlessDisplay& d) {
      if (d.ScreenText(14, 22, 9) == "Game Over") {
        seen->game_over = true;
        if (d.ScreenText(16, 21, 12) == score_line) seen->score_line = true;
      }
      if (d.ScreenText(23, 50, 7) == "Namn: _") seen->prompt = true;
      if (d.ScreenText(15, 17, 19) == "Vill du spela igen?" && d.ScreenText(16, 24, 5) == "(j/n)") {
        seen->question = true;
      }
      if (d.ScreenText(14, 24, 5) == "Spela") seen->main_menu = true;
    });
  }

  ProgramResult Dialogue(std::int16_t score) {
    return Run([&] {
      // The dialogue, and the main menu when the answer asks for it.
      FinishGame(game, score);
      returned = true;
    });
  }

  std::shared_ptr<Seen> seen;
  bool returned = false;
};

TEST_F(GameOverTest, TenthPlaceMustBeBeatenStrictly) {
  const struct {
    std::int16_t tenth;
    std::int16_t score;
    bool enters_name;
  } cases[] = {{100, 100, false}, {100, 101, true}, {0, 0, false}, {0, 5, true}, {100, 99, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tenth " << c.tenth << ", score " << c.score);
    *seen = {};
    returned = false;
    ShownTable({1000, 900, 800, 700, 600, 500, 400, 300, 200, c.tenth});
    Watch("");
    // The name entry throws away the keys typed before its prompt shows.
    Typist typist(display, [&] { return !c.enters_name || Screen(23, 50, 7) == "Namn: _"; });
    if (c.enters_name) {
      typist.Keys({"a", kEnterKey, "j"});
    } else {
      typist.Keys({"x", "j"});
    }
    const ProgramResult result = Dialogue(c.score);
    ASSERT_FALSE(result.stopped);
    EXPECT_TRUE(returned);
    EXPECT_EQ(seen->prompt, c.enters_name);
    EXPECT_EQ(seen->game_over, !c.enters_name);
    EXPECT_TRUE(seen->question);
    EXPECT_EQ(Screen(16, 21, 12), "   (j/n)    ") << "the score line is cleared";
    if (c.enters_name) {
      EXPECT_EQ(game.highscores[10].name, TableName("A"));
      EXPECT_EQ(game.highscores[10].score, c.score);
      DefaultTable();
      LoadHighscores(game);
      EXPECT_EQ(game.highscores[10].score, c.score) << "the table is saved";
    } else {
      EXPECT_EQ(game.highscores[10].score, c.tenth);
    }
  }
}

// Both keys are typed at once: the first ends the "Game Over" wait, the
// second already answers the question.
TEST_F(GameOverTest, ShowsTheScoreWithGameOverAndClearsBothForTheQuestion) {
  TableWithScores({1000, 900, 800, 700, 600, 500, 400, 300, 200, 150});
  Watch(ToUtf8(Cp437("Poäng:   123")));
  display.QueueKey("x");
  display.QueueKey("j");
  ASSERT_FALSE(Dialogue(123).stopped);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(display.KeyWaiting());
  EXPECT_TRUE(seen->game_over);
  EXPECT_TRUE(seen->score_line);
  EXPECT_EQ(Screen(14, 22, 9), std::string(9, ' '));
  EXPECT_EQ(Screen(15, 17, 19), "Vill du spela igen?");
  EXPECT_EQ(Screen(16, 21, 12), "   (j/n)    ");
}

TEST_F(GameOverTest, AnswerKeys) {
  const struct {
    const char* label;
    std::vector<std::string> keys;  // after the key that ends the "Game Over" wait
    bool through_menu;
  } cases[] = {
      {"j", {"j"}, false},
      {"J", {"J"}, false},
      {"enter", {kEnterKey}, false},
      {"n, then Spela", {"n", kEnterKey}, true},
      {"N, then Spela", {"N", kEnterKey}, true},
      {"esc, then Spela", {kEscKey, kEnterKey}, true},
      {"other keys are ignored",
       {"q", "k", "K", "å", kF1Key, kLeftKey, kRightKey, kUpKey, kDownKey, "j"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    *seen = {};
    returned = false;
    DefaultTable();
    Watch("");
    Typist typist(display);
    typist.Key("x").Keys(c.keys);
    const ProgramResult result = Dialogue(0);
    ASSERT_FALSE(result.stopped);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(typist.Done());
    EXPECT_EQ(seen->main_menu, c.through_menu);
    // After the menu the playfield is cleared; otherwise the question stays.
    EXPECT_EQ(Screen(15, 17, 19) == "Vill du spela igen?", !c.through_menu);
    EXPECT_TRUE(FadedOut());
  }
}

TEST_F(GameOverTest, AltF4SavesTheSettingsAndEndsTheProgram) {
  DefaultTable();
  game.difficulty = 3;
  game.recent_names[5] = "Kalle";
  Watch("");
  Typist typist(display);
  typist.Keys({"x", kAltF4Key});
  long pressed_at = -1;
  display.OnFrame([&](HeadlessDisplay& d) {
    if (pressed_at < 0 && typist.Done()) pressed_at = d.Frame();
  });
  const ProgramResult result = Dialogue(0);
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_TRUE(seen->question);
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Kalle\"\r\n3\r\n");
  // The fade-out and nothing more: no exit animation.
  ASSERT_GT(pressed_at, 0);
  EXPECT_GE(result.frames - pressed_at, 21);
  EXPECT_LE(result.frames - pressed_at, 22);
  EXPECT_TRUE(FadedOut());
}

}  // namespace
}  // namespace ormen
