// The name entry's rules as decision tables: the letters it takes (capital
// Å, Ä and Ö refused), the capital first letter, the 16-character limit,
// Backspace, Esc, Enter, extended keys, and the Tab recall cycling back
// through the recent names and turning round at a free slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/keys.h"
#include "records/name_entry_step.h"

namespace ormen {
namespace {

// Text objects, so that the editing keys can be joined with + further down.
const Text kTab = "\t";
const Text kBackspace = "\b";

// Slot 0 is scratch and never recalled.
RecentNames Names(const char* n1, const char* n2, const char* n3, const char* n4, const char* n5) {
  // The index is the slot: n1 goes to slot 1, the oldest, and n5 to slot 5, the newest. "Scratch"
  // makes a recall that strays to slot 0 show up as a wrong name.
  return {Cp437("Scratch"), Cp437(n1), Cp437(n2), Cp437(n3), Cp437(n4), Cp437(n5)};
}

const RecentNames kFiveNames = Names("A", "B", "C", "D", "E");
// Only slots 4 and 5 are taken, so a recall has to turn round before slot 3.
const RecentNames kTwoNames = Names("", "", "", "D", "E");
const RecentNames kNoNames = Names("", "", "", "", "");

// Lengths of 15, 16 and 20 characters: one below the limit, at it, and beyond it.
constexpr const char* kFifteen = "Abcdefghijklmno";
constexpr const char* kSixteen = "Abcdefghijklmnop";
constexpr const char* kTwenty = "Abcdefghijklmnopqrst";

// An entry's state in a table: the name as UTF-8 and the recall slot.
struct Entry {
  const char* name;
  // The slot that the next Tab will read, not the one last read: after E is recalled from slot 5
  // it is 4.
  std::int16_t recall;
};

// Converts to code page 437, where å, ä and ö are one byte each, so a name's size is its number of
// characters.
NameEntryState StateOf(const Entry& entry) { return {Cp437(entry.name), entry.recall}; }

// Compares in UTF-8, which keeps a failure message with Swedish letters readable.
void ExpectState(const NameEntryState& state, const Entry& expected) {
  EXPECT_EQ(ToUtf8(state.name), expected.name);
  EXPECT_EQ(state.recall, expected.recall);
}

// One call of NameEntryStep: the state and key going in, the state and action that must come out.
struct StepCase {
  const char* label;
  Entry before;
  Text key;
  Entry after;
  NameAction action;
};

TEST(NameEntryStep, CharactersAndEditingKeys) {
  // An accepted character gives Show, a Backspace that removes something gives Redraw, and Esc
  // gives Clear even on an empty name. Refused keys give None and leave the state alone. Only the
  // first character is made a capital. The signs @, [, ` and { lie just outside A-Z and a-z and
  // catch a range that is one too wide. The 20-character name shows that the limit must refuse at
  // 16 or more: a test for exactly 16 would let the "x" in.
  const StepCase cases[] = {
      {"a first letter becomes a capital", {"", 5}, "k", {"K", 5}, NameAction::Show},
      {"a first capital stays", {"", 5}, "K", {"K", 5}, NameAction::Show},
      {"later letters as typed", {"K", 5}, "a", {"Ka", 5}, NameAction::Show},
      {"later capitals as typed", {"K", 5}, "A", {"KA", 5}, NameAction::Show},
      {"z", {"K", 5}, "z", {"Kz", 5}, NameAction::Show},
      {"Z", {"K", 5}, "Z", {"KZ", 5}, NameAction::Show},
      {"a first å stays small", {"", 5}, Cp437("å"), {"å", 5}, NameAction::Show},
      {"ä", {"K", 5}, Cp437("ä"), {"Kä", 5}, NameAction::Show},
      {"ö", {"K", 5}, Cp437("ö"), {"Kö", 5}, NameAction::Show},
      {"a blank first", {"", 5}, " ", {" ", 5}, NameAction::Show},
      {"a blank later", {"K", 5}, " ", {"K ", 5}, NameAction::Show},
      {"Å refused", {"K", 5}, Cp437("Å"), {"K", 5}, NameAction::None},
      {"Ä refused", {"K", 5}, Cp437("Ä"), {"K", 5}, NameAction::None},
      {"Ö refused", {"K", 5}, Cp437("Ö"), {"K", 5}, NameAction::None},
      {"Å refused first", {"", 5}, Cp437("Å"), {"", 5}, NameAction::None},
      {"é refused", {"K", 5}, Cp437("é"), {"K", 5}, NameAction::None},
      {"a digit refused", {"K", 5}, "1", {"K", 5}, NameAction::None},
      {"a quote refused", {"K", 5}, "\"", {"K", 5}, NameAction::None},
      {"@ before A refused", {"K", 5}, "@", {"K", 5}, NameAction::None},
      {"[ after Z refused", {"K", 5}, "[", {"K", 5}, NameAction::None},
      {"` before a refused", {"K", 5}, "`", {"K", 5}, NameAction::None},
      {"{ after z refused", {"K", 5}, "{", {"K", 5}, NameAction::None},
      {"the 16th character fills the field", {kFifteen, 5}, "p", {kSixteen, 5}, NameAction::Show},
      {"a 17th is refused", {kSixteen, 5}, "q", {kSixteen, 5}, NameAction::None},
      {"an over-long recalled name takes no more",
       {kTwenty, 3},
       "x",
       {kTwenty, 3},
       NameAction::None},
      {"backspace", {"Abc", 5}, kBackspace, {"Ab", 5}, NameAction::Redraw},
      {"backspace to empty", {"A", 5}, kBackspace, {"", 5}, NameAction::Redraw},
      {"backspace on a full field", {kSixteen, 5}, kBackspace, {kFifteen, 5}, NameAction::Redraw},
      {"backspace on an empty name", {"", 5}, kBackspace, {"", 5}, NameAction::None},
      {"esc empties the name", {"Abc", 5}, kEscKey, {"", 5}, NameAction::Clear},
      {"esc on an empty name still clears", {"", 5}, kEscKey, {"", 5}, NameAction::Clear},
      {"esc keeps the recall slot", {"Abc", 3}, kEscKey, {"", 3}, NameAction::Clear},
      {"enter with a name", {"Abc", 5}, kEnterKey, {"Abc", 5}, NameAction::Enter},
      {"enter with a blank", {" ", 5}, kEnterKey, {" ", 5}, NameAction::Enter},
      {"enter with an empty name", {"", 5}, kEnterKey, {"", 5}, NameAction::None},
      {"typing keeps the recall slot", {"E", 4}, "x", {"Ex", 4}, NameAction::Show},
      {"up", {"A", 5}, kUpKey, {"A", 5}, NameAction::None},
      {"down", {"A", 5}, kDownKey, {"A", 5}, NameAction::None},
      {"left", {"A", 5}, kLeftKey, {"A", 5}, NameAction::None},
      {"right", {"A", 5}, kRightKey, {"A", 5}, NameAction::None},
      {"F1", {"A", 5}, ExtendedKey(';'), {"A", 5}, NameAction::None},
      {"Alt+F4", {"A", 5}, kAltF4Key, {"A", 5}, NameAction::None},
      {"an extended key with a letter's code",
       {"A", 5},
       ExtendedKey('a'),
       {"A", 5},
       NameAction::None},
      {"an extended key with Enter's code",
       {"A", 5},
       ExtendedKey('\r'),
       {"A", 5},
       NameAction::None},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The step hands back a new state together with the action. Both are compared, since a right
    // action could hide a wrongly changed name or slot.
    const Stepped<NameEntryState, NameAction> stepped =
        NameEntryStep(StateOf(c.before), c.key, kFiveNames);
    ExpectState(stepped.state, c.after);
    EXPECT_EQ(stepped.action, c.action);
  }
}

TEST(NameEntryStep, TabRecallsTheRecentNames) {
  // Tab puts the name from the recall slot into the entry, then moves the slot one down. It goes
  // back to 5 instead when slot 1 was just read or the next lower slot is free. With two names, D
  // comes from slot 4, slot 3 is empty, and the next slot is 5. The slot being read is not tested
  // for emptiness: a free slot 5 above a taken slot 4 gives an empty name and then 4.
  const struct {
    const char* label;
    RecentNames recent;
    Entry before;
    Entry after;
  } cases[] = {
      {"five names: the newest first", kFiveNames, {"", 5}, {"E", 4}},
      {"five names: the next older", kFiveNames, {"E", 4}, {"D", 3}},
      {"five names: C", kFiveNames, {"D", 3}, {"C", 2}},
      {"five names: B", kFiveNames, {"C", 2}, {"B", 1}},
      {"five names: the oldest, then the newest again", kFiveNames, {"B", 1}, {"A", 5}},
      {"a typed name is replaced", kFiveNames, {"Xyz", 5}, {"E", 4}},
      {"an edited recalled name is replaced", kFiveNames, {"Ex", 4}, {"D", 3}},
      {"two names: the newest", kTwoNames, {"", 5}, {"E", 4}},
      {"two names: a free slot next turns round", kTwoNames, {"E", 4}, {"D", 5}},
      {"no names: an empty name and the newest slot again", kNoNames, {"Abc", 5}, {"", 5}},
      {"a free newest slot is recalled as it is", Names("A", "B", "C", "D", ""), {"X", 5}, {"", 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Stepped<NameEntryState, NameAction> stepped =
        NameEntryStep(StateOf(c.before), kTab, c.recent);
    ExpectState(stepped.state, c.after);
    // Redraw is expected even when the recalled name is empty, since the old one still has to
    // leave the field.
    EXPECT_EQ(stepped.action, NameAction::Redraw);
  }
}

// Every one-character key but the editing keys: exactly these go into a name.
TEST(NameEntryStep, TheCharactersANameTakes) {
  const Text accepted = Cp437("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZåäö ");
  // 26 small letters, 26 capitals, å, ä, ö and the blank make 56. In UTF-8 the three Swedish
  // letters would take two bytes each and give 59, so this also checks that the list was
  // converted.
  ASSERT_EQ(accepted.size(), 56U);
  const Text editing = kBackspace + kTab + kEnterKey + kEscKey;
  // Goes through all 256 byte values, 0 and the upper half included, so a character accepted by
  // mistake cannot slip past the hand-picked cases.
  for (int code = 0; code < 256; ++code) {
    const Text key(1, static_cast<char>(code));
    // These keys have effects of their own and are covered by the tables above.
    if (editing.find(key) != Text::npos) continue;
    SCOPED_TRACE(code);
    const bool takes = accepted.find(key) != Text::npos;
    // Starting from "Ab" keeps the other rules out of the way: the first-letter capital no longer
    // applies and the 16-character limit is far off, so an accepted key must be appended
    // unchanged.
    const Stepped<NameEntryState, NameAction> stepped = NameEntryStep({"Ab", 5}, key, kFiveNames);
    EXPECT_EQ(stepped.state.name, takes ? "Ab" + key : Text("Ab"));
    EXPECT_EQ(stepped.action, takes ? NameAction::Show : NameAction::None);
  }
}

// Keys typed one after another from the entry's start: the name and the
// action after each key.
TEST(NameEntryStep, KeySequencesFromTheStart) {
  // The recall slot is not listed here; a wrong one shows in the name that a later Tab brings.
  struct After {
    Text key;
    const char* name;
    NameAction action;
  };
  // These sequences check what single steps cannot: that the state carries over from key to key.
  // After two Backspaces the name is empty again, so "b" becomes "B". With two names, typing "x"
  // after the recalled E leaves the slot at 4, and the next Tab gives D, not E.
  const struct {
    const char* label;
    RecentNames recent;
    std::vector<After> keys;
  } cases[] = {
      {"typed, corrected and entered",
       kNoNames,
       {{"k", "K", NameAction::Show},
        {"a", "Ka", NameAction::Show},
        {"1", "Ka", NameAction::None},
        {kBackspace, "K", NameAction::Redraw},
        {kBackspace, "", NameAction::Redraw},
        {"b", "B", NameAction::Show},
        {kEnterKey, "B", NameAction::Enter}}},
      {"Tab round five names and on",
       kFiveNames,
       {{kTab, "E", NameAction::Redraw},
        {kTab, "D", NameAction::Redraw},
        {kTab, "C", NameAction::Redraw},
        {kTab, "B", NameAction::Redraw},
        {kTab, "A", NameAction::Redraw},
        {kTab, "E", NameAction::Redraw},
        {kTab, "D", NameAction::Redraw},
        {kEnterKey, "D", NameAction::Enter}}},
      {"Tab between two names, edited",
       kTwoNames,
       {{kTab, "E", NameAction::Redraw},
        {kTab, "D", NameAction::Redraw},
        {kTab, "E", NameAction::Redraw},
        {"x", "Ex", NameAction::Show},
        {kTab, "D", NameAction::Redraw}}},
      {"esc, then an empty enter, then a name",
       kNoNames,
       {{"a", "A", NameAction::Show},
        {kEscKey, "", NameAction::Clear},
        {kEnterKey, "", NameAction::None},
        {"d", "D", NameAction::Show},
        {kEnterKey, "D", NameAction::Enter}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Default-constructed, as the entry's start: an empty name with the recall at slot 5, which is
    // why the first Tab with five names gives E.
    NameEntryState entry;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      Stepped<NameEntryState, NameAction> stepped = NameEntryStep(entry, c.keys[i].key, c.recent);
      // Each result is the input of the next key, so one wrong step also shows in those after it.
      entry = stepped.state;
      EXPECT_EQ(ToUtf8(entry.name), c.keys[i].name) << "after key " << i;
      EXPECT_EQ(stepped.action, c.keys[i].action) << "after key " << i;
    }
  }
}

}  // namespace
}  // namespace ormen
