// The menus' rules as decision tables: every key of the main menu and of the
// difficulty menu from every cursor place, with wrap-around, the letter keys,
// Esc (twice in the main menu), Extrem's place 4 for the Difficulty 5 and a
// Difficulty 4 from an edited settings file, and the keys both menus ignore.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/keys.h"
#include "records/menu_steps.h"
#include "tests/support/languages.h"

namespace ormen {
namespace {

const Text kF1Key = ExtendedKey(';');
const Text kNoKey;  // a frame without a key

// A key's name for the failure messages.
std::string Named(const Text& key) {
  if (key == kUpKey) return "Up";
  if (key == kDownKey) return "Down";
  if (key == kLeftKey) return "Left";
  if (key == kRightKey) return "Right";
  if (key == kF1Key) return "F1";
  if (key == kAltF4Key) return "Alt+F4";
  if (key == kEnterKey) return "Enter";
  if (key == kEscKey) return "Esc";
  if (key.empty()) return "no key";
  return ToUtf8(key);
}

TEST(MainMenuStep, EveryKeyFromEveryPlace) {
  const struct {
    std::int16_t cursor;
    Text key;
    std::int16_t next;
    MenuAction action;
  } cases[] = {
      {kSpela, kUpKey, kAvsluta, MenuAction::None},  // wraps to the bottom
      {kLevel, kUpKey, kSpela, MenuAction::None},
      {kAvsluta, kUpKey, kLevel, MenuAction::None},
      {kSpela, kDownKey, kLevel, MenuAction::None},
      {kLevel, kDownKey, kAvsluta, MenuAction::None},
      {kAvsluta, kDownKey, kSpela, MenuAction::None},  // wraps to the top
      {kSpela, kEnterKey, kSpela, MenuAction::Choose},
      {kLevel, kEnterKey, kLevel, MenuAction::Choose},
      {kAvsluta, kEnterKey, kAvsluta, MenuAction::Choose},
      {kSpela, kEscKey, kAvsluta, MenuAction::None},  // the first Esc goes to Avsluta
      {kLevel, kEscKey, kAvsluta, MenuAction::None},
      {kAvsluta, kEscKey, kAvsluta, MenuAction::Choose},  // a second one chooses it
      {kSpela, "s", kSpela, MenuAction::Choose},
      {kLevel, "s", kSpela, MenuAction::Choose},
      {kAvsluta, "s", kSpela, MenuAction::Choose},
      {kSpela, "l", kLevel, MenuAction::Choose},
      {kLevel, "l", kLevel, MenuAction::Choose},
      {kAvsluta, "l", kLevel, MenuAction::Choose},
      {kSpela, "a", kAvsluta, MenuAction::Choose},
      {kLevel, "a", kAvsluta, MenuAction::Choose},
      {kAvsluta, "a", kAvsluta, MenuAction::Choose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.cursor << ", " << Named(c.key));
    const Stepped<MainMenuState, MenuAction> stepped = MainMenuStep({c.cursor}, c.key);
    EXPECT_EQ(stepped.state.cursor, c.next);
    EXPECT_EQ(stepped.action, c.action);
  }
}

// The letters are the entries' first letters in the game's language:
// Spela, Level, Avsluta in Swedish; Play, Level, Quit in English.
TEST(MainMenuStep, TheLettersFollowTheLanguage) {
  const struct {
    Language language;
    const char* key;
    std::int16_t next;
    MenuAction action;
  } cases[] = {
      {English(), "p", kSpela, MenuAction::Choose},
      {English(), "l", kLevel, MenuAction::Choose},
      {English(), "q", kAvsluta, MenuAction::Choose},
      {English(), "s", kLevel, MenuAction::None},
      {English(), "a", kLevel, MenuAction::None},
      {Language::kSwedish, "p", kLevel, MenuAction::None},
      {Language::kSwedish, "q", kLevel, MenuAction::None},
      {Language::kSwedish, "a", kAvsluta, MenuAction::Choose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << LanguageCode(c.language) << ", " << c.key);
    const Stepped<MainMenuState, MenuAction> stepped = MainMenuStep({kLevel}, c.key, c.language);
    EXPECT_EQ(stepped.state.cursor, c.next);
    EXPECT_EQ(stepped.action, c.action);
  }
}

TEST(MainMenuStep, OtherKeysLeaveTheCursorWhereItIs) {
  const std::vector<Text> ignored = {
      kNoKey, "S",  "L",      "A",       Cp437("å"), Cp437("Å"), "x",
      " ",    "\t", kLeftKey, kRightKey, kF1Key,     kAltF4Key,  ExtendedKey('s')};
  for (const std::int16_t cursor : {kSpela, kLevel, kAvsluta}) {
    for (const Text& key : ignored) {
      SCOPED_TRACE(::testing::Message() << "at " << cursor << ", " << Named(key));
      const Stepped<MainMenuState, MenuAction> stepped = MainMenuStep({cursor}, key);
      EXPECT_EQ(stepped.state.cursor, cursor);
      EXPECT_EQ(stepped.action, MenuAction::None);
    }
  }
}

// Every one-character key: only s, l, a, Enter and Esc do anything.
TEST(MainMenuStep, OnlyFiveCharactersAct) {
  const Text acting = Text("sla") + kEnterKey + kEscKey;
  for (int code = 0; code < 256; ++code) {
    const Text key(1, static_cast<char>(code));
    if (acting.find(key) != Text::npos) continue;
    SCOPED_TRACE(code);
    EXPECT_EQ(MainMenuStep({kLevel}, key),
              (Stepped<MainMenuState, MenuAction>{{kLevel}, MenuAction::None}));
  }
}

// Keys typed one after another from the menu's start on Spela: where the
// cursor stood after each and after which key an entry was chosen.
TEST(MainMenuStep, KeySequencesFromTheStart) {
  const struct {
    const char* label;
    std::vector<Text> keys;
    std::vector<std::int16_t> cursor;  // after each key
    std::size_t chosen_at;             // the key that chose, counted from 0
  } cases[] = {
      {"esc twice", {kEscKey, kEscKey}, {kAvsluta, kAvsluta}, 1},
      {"esc, then up and enter", {kEscKey, kUpKey, kEnterKey}, {kAvsluta, kLevel, kLevel}, 2},
      {"up all the way round",
       {kUpKey, kUpKey, kUpKey, kEnterKey},
       {kAvsluta, kLevel, kSpela, kSpela},
       3},
      {"down onto Avsluta, then esc",
       {kDownKey, kDownKey, kEscKey},
       {kLevel, kAvsluta, kAvsluta},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MainMenuState menu;
    ASSERT_EQ(c.keys.size(), c.cursor.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const Stepped<MainMenuState, MenuAction> stepped = MainMenuStep(menu, c.keys[i]);
      menu = stepped.state;
      EXPECT_EQ(menu.cursor, c.cursor[i]) << "after key " << i;
      EXPECT_EQ(stepped.action == MenuAction::Choose, i == c.chosen_at) << "after key " << i;
    }
  }
}

TEST(DifficultyMenuStep, TheCursorStartsOnTheDifficultyInForce) {
  const struct {
    Difficulty in_force;
    std::int16_t place;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_force);
    const DifficultyMenuState menu = DifficultyMenuStart(c.in_force);
    EXPECT_EQ(menu.cursor, c.place);
    EXPECT_EQ(menu.in_force, c.place);
  }
}

TEST(DifficultyMenuStep, PlaceFourChoosesExtrem) {
  const struct {
    std::int16_t cursor;
    Difficulty chosen;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChosenDifficulty({c.cursor, 2}), c.chosen) << c.cursor;
  }
}

TEST(DifficultyMenuStep, EveryKeyFromEveryPlace) {
  const struct {
    DifficultyMenuState state;
    Text key;
    std::int16_t next;
    MenuAction action;
  } cases[] = {
      {{1, 2}, kUpKey, 4, MenuAction::None},  // wraps to Extrem
      {{2, 2}, kUpKey, 1, MenuAction::None},
      {{3, 2}, kUpKey, 2, MenuAction::None},
      {{4, 2}, kUpKey, 3, MenuAction::None},
      {{1, 2}, kDownKey, 2, MenuAction::None},
      {{2, 2}, kDownKey, 3, MenuAction::None},
      {{3, 2}, kDownKey, 4, MenuAction::None},
      {{4, 2}, kDownKey, 1, MenuAction::None},  // wraps to Lätt
      {{1, 2}, kEnterKey, 1, MenuAction::Choose},
      {{2, 4}, kEnterKey, 2, MenuAction::Choose},
      {{3, 1}, kEnterKey, 3, MenuAction::Choose},
      {{4, 4}, kEnterKey, 4, MenuAction::Choose},
      // Esc chooses the place of the Difficulty in force, wherever the cursor is.
      {{1, 3}, kEscKey, 3, MenuAction::Choose},
      {{4, 1}, kEscKey, 1, MenuAction::Choose},
      {{2, 4}, kEscKey, 4, MenuAction::Choose},
      {{2, 2}, kEscKey, 2, MenuAction::Choose},
      {{3, 2}, "l", 1, MenuAction::Choose},
      {{1, 2}, "l", 1, MenuAction::Choose},
      {{1, 1}, "m", 2, MenuAction::Choose},
      {{4, 3}, "m", 2, MenuAction::Choose},
      {{1, 1}, "s", 3, MenuAction::Choose},
      {{2, 4}, "s", 3, MenuAction::Choose},
      {{2, 2}, "e", 4, MenuAction::Choose},
      {{4, 1}, "e", 4, MenuAction::Choose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.state.cursor << " (in force "
                                      << c.state.in_force << "), " << Named(c.key));
    const Stepped<DifficultyMenuState, MenuAction> stepped = DifficultyMenuStep(c.state, c.key);
    EXPECT_EQ(stepped.state.cursor, c.next);
    EXPECT_EQ(stepped.state.in_force, c.state.in_force) << "the Difficulty in force stays";
    EXPECT_EQ(stepped.action, c.action);
  }
}

// Lätt, Mellan, Svår, Extrem in Swedish; Easy, Medium, Hard, Insane in
// English: e is Extrem's letter in one and Easy's in the other.
TEST(DifficultyMenuStep, TheLettersFollowTheLanguage) {
  const struct {
    Language language;
    const char* key;
    std::int16_t next;
    MenuAction action;
  } cases[] = {
      {English(), "e", 1, MenuAction::Choose},
      {English(), "m", 2, MenuAction::Choose},
      {English(), "h", 3, MenuAction::Choose},
      {English(), "i", kExtremPosition, MenuAction::Choose},
      {English(), "l", 2, MenuAction::None},
      {English(), "s", 2, MenuAction::None},
      {Language::kSwedish, "e", kExtremPosition, MenuAction::Choose},
      {Language::kSwedish, "h", 2, MenuAction::None},
      {Language::kSwedish, "i", 2, MenuAction::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << LanguageCode(c.language) << ", " << c.key);
    const Stepped<DifficultyMenuState, MenuAction> stepped =
        DifficultyMenuStep({2, 3}, c.key, c.language);
    EXPECT_EQ(stepped.state.cursor, c.next);
    EXPECT_EQ(stepped.action, c.action);
  }
}

TEST(DifficultyMenuStep, OtherKeysLeaveTheCursorWhereItIs) {
  const std::vector<Text> ignored = {kNoKey,     "E",        "L",    "M",       "S",
                                     Cp437("ä"), Cp437("Ä"), "a",    "x",       " ",
                                     kLeftKey,   kRightKey,  kF1Key, kAltF4Key, ExtendedKey('e')};
  for (const std::int16_t cursor : {1, 2, 3, 4}) {
    for (const Text& key : ignored) {
      SCOPED_TRACE(::testing::Message() << "at " << cursor << ", " << Named(key));
      const Stepped<DifficultyMenuState, MenuAction> stepped = DifficultyMenuStep({cursor, 3}, key);
      EXPECT_EQ(stepped.state, (DifficultyMenuState{cursor, 3}));
      EXPECT_EQ(stepped.action, MenuAction::None);
    }
  }
}

// Every one-character key: only l, m, s, e, Enter and Esc do anything.
TEST(DifficultyMenuStep, OnlySixCharactersAct) {
  const Text acting = Text("lmse") + kEnterKey + kEscKey;
  for (int code = 0; code < 256; ++code) {
    const Text key(1, static_cast<char>(code));
    if (acting.find(key) != Text::npos) continue;
    SCOPED_TRACE(code);
    EXPECT_EQ(DifficultyMenuStep({2, 3}, key),
              (Stepped<DifficultyMenuState, MenuAction>{{2, 3}, MenuAction::None}));
  }
}

// The menu opened with a Difficulty in force and keys typed until one
// chooses: the Difficulty chosen and the key that chose it.
TEST(DifficultyMenuStep, KeySequencesFromTheDifficultyInForce) {
  const struct {
    Difficulty in_force;
    std::vector<Text> keys;
    Difficulty chosen;
    std::size_t chosen_at;
  } cases[] = {
      {2, {kUpKey, kEnterKey}, 1, 1},
      {1, {kUpKey, kEnterKey}, 5, 1},
      {5, {kDownKey, kEnterKey}, 1, 1},
      {5, {kEnterKey}, 5, 0},
      {5, {kUpKey, kUpKey, kEscKey}, 5, 2},
      {4, {kEnterKey}, 5, 0},  // a 4 from an edited file stands on Extrem and becomes 5
      {4, {kUpKey, kEscKey}, 5, 1},
      {4, {kDownKey, kUpKey, kEnterKey}, 5, 2},
      {3, {kDownKey, kDownKey, kEscKey}, 3, 2},
      {3, {kLeftKey, "E", "l"}, 1, 2},
      {2, {"e"}, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.in_force << ", " << c.keys.size()
                                      << " keys, first " << Named(c.keys.front()));
    DifficultyMenuState menu = DifficultyMenuStart(c.in_force);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const Stepped<DifficultyMenuState, MenuAction> stepped = DifficultyMenuStep(menu, c.keys[i]);
      menu = stepped.state;
      EXPECT_EQ(stepped.action == MenuAction::Choose, i == c.chosen_at) << "after key " << i;
    }
    EXPECT_EQ(ChosenDifficulty(menu), c.chosen);
  }
}

}  // namespace
}  // namespace ormen
