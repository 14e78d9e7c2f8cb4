// The main menu and the difficulty menu: their keys, the cursor with its
// wrap-around, Esc, the letter keys, Extrem standing for 5, the colours of
// the entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/flow.h"
#include "records/highscore_file.h"
#include "records/menus.h"
#include "tests/support/pixels.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

// Follows a menu's cursor frame by frame: the positions it stood on, one
// entry per move. `right_column` tells the two menus apart.
class CursorTrace {
 public:
  // Hooks into the display's frame callback, so a trace must exist before the menu runs. The
  // callback gets its own share of the vector and does not refer to this object, which keeps it
  // valid even if a frame comes after the trace is gone.
  CursorTrace(HeadlessDisplay& display, int right_column, int entries)
      : positions_(std::make_shared<std::vector<int>>()) {
    display.OnFrame([positions = positions_, right_column, entries](HeadlessDisplay& d) {
      for (int position = 1; position <= entries; ++position) {
        // Position n stands on row 13 + n, so the first entry is on row 14. Both marks have to be
        // there: "<" is in column 21 in both menus, while ">" is in column 31 in the main menu and
        // column 30 in the difficulty menu. A trace for one menu therefore records nothing while
        // the other is up.
        if (d.ScreenText(13 + position, 21, 1) == "<" &&
            d.ScreenText(13 + position, right_column, 1) == ">") {
          // A cursor resting over many frames is recorded once, but a return to an earlier
          // position counts again, as in 1, 2, 3, 1.
          if (positions->empty() || positions->back() != position) positions->push_back(position);
        }
      }
    });
  }
  const std::vector<int>& positions() const { return *positions_; }

 private:
  // Owned jointly with the frame callback, which does the writing.
  std::shared_ptr<std::vector<int>> positions_;
};

// Played means that MainMenu returned to its caller, Exited that the program ended inside it.
enum class Outcome { Played, Exited };

class MenusTest : public RecordsTest {
 protected:
  // True while a cursor mark "<" shows in the menus' column.
  bool CursorShown() const {
    // Four rows are enough for both menus: the main menu uses 14 to 16, the difficulty menu 14 to
    // 17.
    for (int row = 14; row <= 17; ++row) {
      if (Screen(row, 21, 1) == "<") return true;
    }
    return false;
  }

  // Runs the main menu with the keys typed one by one once its cursor shows;
  // how it ended.
  Outcome RunMainMenu(const std::vector<std::string>& keys) {
    // The keys are lined up before Run, since MainMenu keeps control until it ends.
    Typist typist(display, [this] { return CursorShown(); });
    typist.Keys(keys);
    // Stays false when the program exits from inside MainMenu, because the assignment after the
    // call is then not reached. This is what tells the two outcomes apart.
    bool returned = false;
    const ProgramResult result = Run([&] {
      MainMenu(game);
      returned = true;
    });
    // A menu that hangs or fails would also leave `returned` false. These three checks keep that
    // from passing as a normal exit.
    EXPECT_FALSE(result.stopped) << "the menu did not end";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.message, "");
    if (!returned) {
      EXPECT_TRUE(dir.Exists("namn.dat")) << "the exit sequence saves the settings";
    }
    return returned ? Outcome::Played : Outcome::Exited;
  }
};

TEST_F(MenusTest, MainMenuKeys) {
  // Positions are 1 for Spela, 2 for Level and 3 for Avsluta. A letter acts without Enter: "a"
  // jumps to 3 and exits. Esc goes to Avsluta first and exits only when pressed there, so Esc, Up,
  // Up, Enter walks 1, 3, 2, 1 and plays.
  const struct {
    const char* label;
    std::vector<std::string> keys;
    Outcome outcome;
    std::vector<int> cursor;
  } cases[] = {
      {"enter on Spela", {kEnterKey}, Outcome::Played, {1}},
      {"s", {"s"}, Outcome::Played, {1}},
      {"a", {"a"}, Outcome::Exited, {1, 3}},
      {"up on Spela wraps to Avsluta", {kUpKey, kEnterKey}, Outcome::Exited, {1, 3}},
      {"down on Avsluta wraps to Spela",
       {kDownKey, kDownKey, kDownKey, kEnterKey},
       Outcome::Played,
       {1, 2, 3, 1}},
      {"up all the way round", {kUpKey, kUpKey, kUpKey, kEnterKey}, Outcome::Played, {1, 3, 2, 1}},
      {"esc twice", {kEscKey, kEscKey}, Outcome::Exited, {1, 3}},
      {"esc moves to Avsluta only",
       {kEscKey, kUpKey, kUpKey, kEnterKey},
       Outcome::Played,
       {1, 3, 2, 1}},
      {"upper case and other keys do nothing",
       {"S", "L", "A", "å", "Å", "x", kLeftKey, kF1Key, kEnterKey},
       Outcome::Played,
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CursorTrace trace(display, 31, 3);
    EXPECT_EQ(RunMainMenu(c.keys), c.outcome);
    EXPECT_EQ(trace.positions(), c.cursor);
    // Shows that the menu consumed the whole sequence and did not end on an earlier key.
    EXPECT_FALSE(display.KeyWaiting()) << "a key was left over";
    EXPECT_EQ(display.CurrentColour(), 5);
  }
}

TEST_F(MenusTest, LevelGoesThroughTheDifficultyMenuAndShowsItsTable) {
  // The keys serve both menus in turn. In the second case Down and Enter open the difficulty menu,
  // "m" picks Mellan at once, and the last Enter is for the main menu, where it plays.
  const struct {
    const char* label;
    std::vector<std::string> keys;
    Difficulty difficulty;
    const char* title;
  } cases[] = {
      {"l and e act at once", {"l", "e", "s"}, 5, "Highscore - Extrem"},
      {"down and enter, then m", {kDownKey, kEnterKey, "m", kEnterKey}, 2, "Highscore - Mellan"},
      {"esc, up and enter, then l",
       {kEscKey, kUpKey, kEnterKey, "l", kEnterKey},
       1,
       " Highscore - Lätt "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Set anew for each case to a value that none of them chooses, so the expected 5, 2 or 1 has
    // to come from the keys.
    game.difficulty = 3;
    CursorTrace main_cursor(display, 31, 3);
    EXPECT_EQ(RunMainMenu(c.keys), Outcome::Played);
    EXPECT_EQ(game.difficulty, c.difficulty);
    // The title field is 18 columns wide: "Highscore - Extrem" fills it, while the shorter Lätt
    // title has a blank on either side.
    EXPECT_EQ(Screen(7, 53, 18), c.title);
    EXPECT_TRUE(dir.Exists(HighscoreFileName(c.difficulty)));
    // Back in the main menu the cursor starts on Spela.
    ASSERT_FALSE(main_cursor.positions().empty());
    EXPECT_EQ(main_cursor.positions().back(), 1);
  }
}

TEST_F(MenusTest, DifficultyMenuKeys) {
  // The fourth entry, Extrem, is stored as 5, and a start value of 4 also opens there and comes
  // out as 5, even by Esc. Esc goes back to the entry the menu opened on and ends it: from 3, two
  // steps down reach 4 and then 1, and Esc returns to 3. Up from 1 wraps to 4 and stores 5.
  const struct {
    Difficulty start;
    std::vector<std::string> keys;
    Difficulty chosen;
    std::vector<int> cursor;
  } cases[] = {
      {2, {kUpKey, kEnterKey}, 1, {2, 1}},
      {1, {kUpKey, kEnterKey}, 5, {1, 4}},
      {5, {kDownKey, kEnterKey}, 1, {4, 1}},
      {5, {kEnterKey}, 5, {4}},
      {5, {kUpKey, kUpKey, kEscKey}, 5, {4, 3, 2, 4}},
      {4, {kEnterKey}, 5, {4}},
      {4, {kUpKey, kEscKey}, 5, {4, 3, 4}},
      {3, {kDownKey, kDownKey, kEscKey}, 3, {3, 4, 1, 3}},
      {3, {"l"}, 1, {3, 1}},
      {1, {"m"}, 2, {1, 2}},
      {1, {"s"}, 3, {1, 3}},
      {2, {"e"}, 5, {2, 4}},
      {2, {"E", "L", "M", "S", "ä", kLeftKey, kEnterKey}, 2, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << ", key " << c.keys.front());
    game.difficulty = c.start;
    Typist typist(display, [this] { return CursorShown(); });
    typist.Keys(c.keys);
    CursorTrace trace(display, 30, 4);
    const ProgramResult result = Run([&] { ChooseDifficulty(game); });
    ASSERT_FALSE(result.stopped);
    EXPECT_EQ(game.difficulty, c.chosen);
    EXPECT_EQ(trace.positions(), c.cursor);
    EXPECT_FALSE(display.KeyWaiting());
    EXPECT_EQ(display.CurrentColour(), 5);
    EXPECT_EQ(Screen(14, 21, 10), std::string(10, ' ')) << "the playfield is cleared";
    EXPECT_TRUE(FadedOut());
  }
}

TEST_F(MenusTest, EntriesShowTheirFirstLetterInColourSix) {
  struct Seen {
    bool main = false;
    bool difficulty = false;
  };
  // The callback shares ownership of the flags, so it does not depend on this test's locals.
  auto seen = std::make_shared<Seen>();
  display.OnFrame([seen](HeadlessDisplay& d) {
    // The entries have to be examined while the menu is up, because the playfield is cleared by
    // the time MainMenu returns. The flag limits this to the first frame showing Spela, and the
    // other entries must be on that same frame.
    if (!seen->main && d.ScreenText(14, 24, 5) == "Spela") {
      seen->main = true;
      EXPECT_EQ(d.ScreenText(15, 24, 5), "Level");
      EXPECT_EQ(d.ScreenText(16, 23, 7), "Avsluta");
      for (auto [row, column] : {std::pair{14, 24}, {15, 24}, {16, 23}}) {
        EXPECT_EQ(CellColours(d, row, column), std::set<int>{6}) << row;
        EXPECT_EQ(CellColours(d, row, column + 1), std::set<int>{5}) << row;
      }
    }
    if (!seen->difficulty && d.ScreenText(14, 24, 4) == "Lätt") {
      seen->difficulty = true;
      EXPECT_EQ(d.ScreenText(15, 23, 6), "Mellan");
      EXPECT_EQ(d.ScreenText(16, 24, 4), "Svår");
      EXPECT_EQ(d.ScreenText(17, 23, 6), "Extrem");
      for (auto [row, column] : {std::pair{14, 24}, {15, 23}, {16, 24}, {17, 23}}) {
        EXPECT_EQ(CellColours(d, row, column), std::set<int>{6}) << row;
        EXPECT_EQ(CellColours(d, row, column + 2), std::set<int>{5}) << row;
      }
    }
  });
  // "l" opens the difficulty menu, the first Enter accepts its current entry and the second plays,
  // so both menus get drawn.
  EXPECT_EQ(RunMainMenu({"l", kEnterKey, kEnterKey}), Outcome::Played);
  // Without these two, a menu whose text was never found would skip the colour checks and still
  // pass.
  EXPECT_TRUE(seen->main);
  EXPECT_TRUE(seen->difficulty);
  EXPECT_EQ(display.CurrentColour(), 5);
}

TEST_F(MenusTest, MainMenuReturnsFadedOutWithThePlayfieldCleared) {
  // Paints the area in colour 7 first, so that finding 0 afterwards proves a clearing.
  display.FillBox(51, 87, 349, 376, 7);
  EXPECT_EQ(RunMainMenu({kEnterKey}), Outcome::Played);
  EXPECT_TRUE(FadedOut());
  // Samples a grid of 42 rows by 60 columns instead of each pixel; the first pixel that is not 0
  // ends the test.
  for (int y = 87; y <= 376; y += 7) {
    for (int x = 51; x <= 349; x += 5) {
      ASSERT_EQ(At(display, x, y), 0);
    }
  }
}

}  // namespace
}  // namespace ormen
