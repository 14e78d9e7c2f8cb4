// The name entry of a new highscore: the accepted characters, the editing
// keys, the Tab recall of recent names, RememberName, the insertion into the
// table and its save.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "records/highscore_file.h"
#include "records/name_entry.h"
#include "tests/support/records_fixture.h"

namespace ormen {
namespace {

using namespace testing;  // NOLINT: the fixture's keys and helpers

// A key to type, or (with `check`) what the name field shows at that moment:
// the 25 columns from column 56 to the screen's edge.
struct Step {
  // With `check` set this is no key but the expected field text in UTF-8, without its padding.
  std::string key;
  bool check = false;
};
// K and Shown keep the case tables short: the one types a key, the other looks at the field
// between keys.
Step K(const std::string& key) { return {key, false}; }
Step Shown(const std::string& field) { return {field, true}; }

// Splits by bytes, so it suits ASCII only. A letter such as å is two bytes in UTF-8 and must be
// given whole, as K("å").
std::vector<Step> Typed(const std::string& letters) {
  std::vector<Step> steps;
  for (char c : letters) steps.push_back(K(std::string(1, c)));
  return steps;
}
// Joins step lists in the tables. The right side has to be written as std::vector{...}, because a
// bare braced list cannot be an operand of +.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pads the expected text to the field's 25 columns, so that leftovers to the right of the name
// also fail the comparison.
std::string Field(const std::string& shown) {
  std::string field = shown;
  // UTF-8 letters take more than one byte: pad by characters, not bytes.
  int characters = 0;
  // Counts the bytes that do not continue a UTF-8 character. "Kaö_" is five bytes but four
  // characters, so it gets 21 blanks.
  for (unsigned char c : shown) characters += (c & 0xC0) != 0x80;
  // The lower bound of 0 matters for texts over 25 characters: a negative count would turn into a
  // huge size.
  field.append(static_cast<std::size_t>(std::max(0, 25 - characters)), ' ');
  return field;
}

// Listed from the oldest to the newest; element i goes into recent_names[i + 1].
constexpr std::array<const char*, 5> kNoNames = {"", "", "", "", ""};
constexpr std::array<const char*, 5> kFiveNames = {"A", "B", "C", "D", "E"};
constexpr std::array<const char*, 5> kTwoNames = {"", "", "", "D", "E"};

// The last Enter is not among the steps, because the fixture adds it. An Enter inside `steps` is
// there to be refused on an empty name.
struct EntryCase {
  const char* label;
  std::array<const char*, 5> recent;
  std::vector<Step> steps;  // Enter follows
  const char* name;         // the accepted name
};

// Kept as strings for + and substr. The cases hold their c_str() pointers, which stay valid
// because these constants live as long as the program.
const std::string kLong20 = "Abcdefghijklmnopqrst";
const std::string kLong30 = "Abcdefghijklmnopqrstuvwxyz1234";

// The "_" after the name marks the next free place. It goes away at exactly 16 characters and
// returns when Backspace leaves 15. A recalled name of 20 characters is past that and still shows
// the mark, in the 21st column. With 30 characters the first 25 fill the field to the edge, so
// neither the rest nor the mark can be seen, yet Enter accepts the name whole.
std::vector<EntryCase> EntryCases() {
  return {
      {"lower case", kNoNames, Typed("kalle") + std::vector{Shown("Kalle_")}, "Kalle"},
      {"capitals kept", kNoNames, Typed("kALLE") + std::vector{Shown("KALLE_")}, "KALLE"},
      {"Swedish capitals refused",
       kNoNames,
       {K("k"), K("Å"), K("Ä"), K("Ö"), K("a"), K("ö"), Shown("Kaö_")},
       "Kaö"},
      {"first å stays lower case",
       kNoNames,
       {K("å"), K("s"), K("a"), K("Ä"), Shown("åsa_")},
       "åsa"},
      {"digits and signs refused", kNoNames, Typed("b1-o.b!") + std::vector{Shown("Bob_")}, "Bob"},
      {"a single blank", kNoNames, {K(" "), Shown(" _")}, " "},
      {"blanks around", kNoNames, Typed(" a ") + std::vector{Shown(" a _")}, " a "},
      {"16 characters fill the field", kNoNames,
       Typed("abcdefghijklmnopq") + std::vector{Shown("Abcdefghijklmnop")}, "Abcdefghijklmnop"},
      {"backspace brings the mark back", kNoNames,
       Typed("abcdefghijklmnop") + std::vector{K(kBackspaceKey), Shown("Abcdefghijklmno_")},
       "Abcdefghijklmno"},
      {"backspace", kNoNames, Typed("abc") + std::vector{K(kBackspaceKey), Shown("Ab_"), K("d")},
       "Abd"},
      {"backspace on an empty name", kNoNames, {K(kBackspaceKey), Shown("_"), K("a")}, "A"},
      {"backspace to empty, then upper case again",
       kNoNames,
       {K("a"), K(kBackspaceKey), Shown("_"), K("b")},
       "B"},
      {"esc clears and keeps the entry open", kNoNames,
       Typed("abc") + std::vector{K(kEscKey), Shown("_"), K(kEnterKey), Shown("_"), K("d"), K("e")},
       "De"},
      {"enter with an empty name", kNoNames, {K(kEnterKey), K(kEnterKey), Shown("_"), K("x")}, "X"},
      {"tab walks back through five names",
       kFiveNames,
       {K(kTabKey), Shown("E_"), K(kTabKey), Shown("D_"), K(kTabKey), Shown("C_"), K(kTabKey),
        Shown("B_"), K(kTabKey), Shown("A_"), K(kTabKey), Shown("E_"), K(kTabKey), Shown("D_")},
       "D"},
      {"tab turns back early at a free slot",
       kTwoNames,
       {K(kTabKey), Shown("E_"), K(kTabKey), Shown("D_"), K(kTabKey), Shown("E_"), K(kTabKey),
        Shown("D_"), K(kTabKey)},
       "E"},
      {"tab with no names",
       kNoNames,
       {K(kTabKey), Shown("_"), K(kEnterKey), K(kTabKey), Shown("_"), K("z")},
       "Z"},
      {"a recalled name replaces the typed one and can be edited", kTwoNames,
       Typed("xyz") + std::vector{K(kTabKey), Shown("E_"), K("x"), Shown("Ex_")}, "Ex"},
      {"extended keys type nothing",
       kNoNames,
       {K(kUpKey), K(kDownKey), K(kLeftKey), K(kRightKey), K(kF1Key), K(kAltF4Key), Shown("_"),
        K("a"), K(kUpKey), K(kLeftKey), Shown("A_")},
       "A"},
      {"a recalled name of 16 characters",
       {"", "", "", "", "Abcdefghijklmnop"},
       {K(kTabKey), Shown("Abcdefghijklmnop"), K("x"), Shown("Abcdefghijklmnop")},
       "Abcdefghijklmnop"},
      {"an over-long recalled name keeps the mark and takes no more",
       {"", "", "", "", kLong20.c_str()},
       {K(kTabKey), Shown(kLong20 + "_"), K("x"), Shown(kLong20 + "_")},
       kLong20.c_str()},
      {"an over-long recalled name is cut at the screen's edge",
       {"", "", "", "", kLong30.c_str()},
       {K(kTabKey), Shown(kLong30.substr(0, 25)), K("x"), Shown(kLong30.substr(0, 25))},
       kLong30.c_str()},
  };
}

class NameEntryTest : public RecordsTest {
 protected:
  // Runs the name entry for `score` with the steps typed after the prompt
  // shows, then Enter.
  ProgramResult Enter(std::int16_t score, const std::vector<Step>& steps) {
    // Waits for the prompt because the entry drops keys typed before it. The text starts in column
    // 50, which puts the "_" in column 56, the first column of the name field.
    Typist typist(display, [this] { return Screen(23, 50, 7) == "Namn: _"; });
    for (const Step& step : steps) {
      if (step.check) {
        // The check takes its place in line among the keys, so it sees the field as the keys
        // before it left it. The padded text is captured by value, since the check runs later,
        // inside Run.
        typist.Check([this, field = Field(step.key)] { EXPECT_EQ(Screen(23, 56, 25), field); });
      } else {
        typist.Key(step.key);
      }
    }
    // Ends the entry. If the name were still empty here, Enter would be refused and the run would
    // not finish normally.
    typist.Key(kEnterKey);
    return Run([&] { EnterHighscoreName(game, score); });
  }
};

TEST_F(NameEntryTest, KeysMakeTheName) {
  for (const EntryCase& c : EntryCases()) {
    SCOPED_TRACE(c.label);
    // Prepares the table anew for each case, so that the score of 50 takes first place again and
    // slot 1 can be checked.
    ShownTable();
    // Slot 0 is left alone, as the recent names use slots 1 to 5.
    for (std::size_t i = 0; i < 5; ++i) game.recent_names[i + 1] = Cp437(c.recent[i]);
    // The display's list of entered names grows from case to case. Remembering its size lets the
    // check below look only at what this case added.
    const std::size_t told = display.EnteredNames().size();
    const ProgramResult result = Enter(50, c.steps);
    ASSERT_FALSE(result.stopped) << "the entry did not end";
    ASSERT_EQ(result.message, "");
    // Converted before it is cut, so that substr(0, 16) counts characters and cannot split a
    // Swedish letter.
    const Text name = Cp437(c.name);
    // Told to the backend once, whole, as the entry ends (the page sends
    // the game under it).
    EXPECT_EQ(std::vector<std::string>(display.EnteredNames().begin() + told,
                                       display.EnteredNames().end()),
              std::vector<std::string>{c.name});
    // The table takes at most 16 characters, the recent names all of them: the 20-character name
    // is stored here as "Abcdefghijklmnop" but stays whole in slot 5.
    EXPECT_EQ(game.highscores[1].name, TableName(ToUtf8(name.substr(0, 16))));
    EXPECT_EQ(game.highscores[1].score, 50);
    EXPECT_EQ(game.recent_names[5], name) << "the recent names keep the name whole";
    EXPECT_EQ(Screen(23, 50, 22), std::string(22, ' ')) << "the prompt is cleared";
  }
}

TEST_F(NameEntryTest, KeysTypedBeforeThePromptAreThrownAway) {
  ShownTable();
  // If these two were kept, the name would come out as "Qwa" and not as "A".
  display.QueueKey("q");
  display.QueueKey("w");
  const ProgramResult result = Enter(10, {K("a")});
  ASSERT_FALSE(result.stopped);
  EXPECT_EQ(game.highscores[1].name, TableName("A"));
}

TEST_F(NameEntryTest, ScoreLineMakesWayForThePrompt) {
  ShownTable();
  display.SetTextCursor(23, 50);
  // Twelve characters, in columns 50 to 61. The prompt covers only the first seven, so the digits
  // would remain unless the line is cleared.
  display.PrintText(Cp437("Poäng:   120"));
  // Starts false, so the test also fails if the check is not reached.
  bool prompt_alone = false;
  Typist typist(display, [this] { return Screen(23, 50, 7) == "Namn: _"; });
  // Seven characters of prompt and five blanks cover the whole width of the old score line.
  typist.Check([&] { prompt_alone = Screen(23, 50, 12) == "Namn: _     "; })
      .Key("a")
      .Key(kEnterKey);
  ASSERT_FALSE(Run([&] { EnterHighscoreName(game, 120); }).stopped);
  EXPECT_TRUE(prompt_alone);
}

TEST_F(NameEntryTest, EqualScoresKeepTheirPlacesAndTheTableIsSavedAndShown) {
  // Three entries already have 50. The new one must go below them, to place 7, pushing N7, N8 and
  // N9 down one place each.
  ShownTable({100, 90, 80, 50, 50, 50, 40, 30, 20, 10});
  ASSERT_FALSE(Enter(50, Typed("neo")).stopped);
  // The empty entry at index 0 lets the index be the slot number.
  const std::array<std::pair<const char*, std::int16_t>, 11> expected = {{{"", 0},
                                                                          {"N1", 100},
                                                                          {"N2", 90},
                                                                          {"N3", 80},
                                                                          {"N4", 50},
                                                                          {"N5", 50},
                                                                          {"N6", 50},
                                                                          {"Neo", 50},
                                                                          {"N7", 40},
                                                                          {"N8", 30},
                                                                          {"N9", 20}}};
  for (std::size_t slot = 1; slot <= 10; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(game.highscores[slot].name, TableName(expected[slot].first));
    EXPECT_EQ(game.highscores[slot].score, expected[slot].second);
  }
  // Slot 11 lies outside the ten shown places and holds the entry that was pushed out.
  EXPECT_EQ(game.highscores[11].name, TableName("N10")) << "the old tenth drops out";
  // A slot stands on row 9 + slot: place 7 on row 16, place 10 on row 19.
  EXPECT_EQ(Screen(16, 51, 22), "Neo                 50");
  EXPECT_EQ(Screen(19, 51, 22), "N9                  20");

  // A copy is needed because the load writes into game.highscores. Resetting the table in between
  // means that matching values must have come from the file.
  const HighscoreTable saved = game.highscores;
  DefaultTable();
  LoadHighscores(game);
  // Only the ten places are compared; slot 11 is working space and not part of the result.
  for (std::size_t slot = 1; slot <= 10; ++slot) {
    EXPECT_EQ(game.highscores[slot].name, saved[slot].name) << slot;
    EXPECT_EQ(game.highscores[slot].score, saved[slot].score) << slot;
  }
}

TEST_F(RecordsTest, InsertHighscoreIsOneBubblePass) {
  // The new entry climbs from slot 11 while the score above it is lower, and stops at an equal
  // one. A score of 11 passes the tenth's 10 and stops below 20, at place 10. A score of 10 does
  // not pass and stays in slot 11, out of the table. One pass is enough because the other ten are
  // in order beforehand.
  const struct {
    const char* label;
    std::vector<std::int16_t> scores;
    std::int16_t new_score;
    int place;  // 11: out of the table
  } cases[] = {
      {"best of all", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 101, 1},
      {"equal to the first", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 100, 2},
      {"below places 4 to 6", {100, 90, 80, 50, 50, 50, 40, 30, 20, 10}, 50, 7},
      {"one more than the tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 11, 10},
      {"equal to the tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 10, 11},
      {"an empty table", {}, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TableWithScores(c.scores);
    // InsertHighscore takes no entry as an argument: the caller has to put the new one into slot
    // 11 first.
    game.highscores[11] = {TableName("New"), c.new_score};
    InsertHighscore(game);
    EXPECT_EQ(game.highscores[static_cast<std::size_t>(c.place)].name, TableName("New"));
    // Compares neighbours up to slots 9 and 10. Slot 11 is left out, since what it holds is no
    // longer ranked.
    for (std::size_t slot = 1; slot < 10; ++slot) {
      EXPECT_GE(game.highscores[slot].score, game.highscores[slot + 1].score) << slot;
    }
  }
}

TEST_F(RecordsTest, RememberNameKeepsTheFiveMostRecent) {
  using Names = std::array<const char*, 5>;
  // The name goes to slot 5, the newest. If it was there before, only the slots after its old
  // place move down: taking C from slot 3 shifts D and E and leaves A and B. A new name shifts all
  // of them and drops slot 1. Names must match exactly, so "kalle" and "Kalle " each stay beside
  // "Kalle".
  const struct {
    Names before;
    const char* name;
    Names after;
  } cases[] = {
      {{"A", "B", "C", "D", "E"}, "C", {"A", "B", "D", "E", "C"}},
      {{"A", "B", "C", "D", "E"}, "F", {"B", "C", "D", "E", "F"}},
      {{"A", "B", "C", "D", "E"}, "A", {"B", "C", "D", "E", "A"}},
      {{"A", "B", "C", "D", "E"}, "E", {"A", "B", "C", "D", "E"}},
      {{"", "", "", "", ""}, "Kalle", {"", "", "", "", "Kalle"}},
      {{"", "", "", "D", "E"}, "D", {"", "", "", "E", "D"}},
      {{"", "", "", "", "kalle"}, "Kalle", {"", "", "", "kalle", "Kalle"}},
      {{"", "", "", "", "Kalle "}, "Kalle", {"", "", "", "Kalle ", "Kalle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < 5; ++i) game.recent_names[i + 1] = c.before[i];
    RememberName(game, c.name);
    // All five slots are compared, because a wrong shift can leave the newest name right and lose
    // or double an older one.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(game.recent_names[i + 1], c.after[i]) << i + 1;
  }
}

}  // namespace
}  // namespace ormen
