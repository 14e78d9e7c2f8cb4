// The menus' keys: cursor moves, letter keys and Esc, as pure steps.
#include "records/menu_steps.h"

#include "core/difficulties.h"
#include "core/keys.h"
#include "platform/machine/translation.h"

namespace ormen {

namespace {

// Up and Down move one place, wrapping around the menu's ends.
std::int16_t MovedPosition(const Text& key, std::int16_t position, std::int16_t last) {
  // Places count from 1 to `last`. With last = 3, Up at 1 gives 3 and Down at 3 gives 1; the empty
  // key of a frame without a key press leaves the place as it is.
  if (key == kUpKey) return position == 1 ? last : static_cast<std::int16_t>(position - 1);
  if (key == kDownKey) return position == last ? 1 : static_cast<std::int16_t>(position + 1);
  return position;
}

// The place (from 1) of the entry whose letter `key` is, or 0.
template <typename Names, typename NameOf>
std::int16_t PlaceOfLetter(const Text& key, const Names& names, NameOf name_of, Language language) {
  std::int16_t place = 1;
  for (const auto& entry : names) {
    // The first match wins, so of two entries that share a letter in a language the upper one is
    // chosen.
    if (key == EntryLetter(name_of(entry), language)) return place;
    ++place;
  }
  return 0;
}

}  // namespace

Text EntryLetter(const char* name, Language language) {
  const Text shown = Translated(language, name);
  return shown.empty() ? Text() : Text(1, LowerAsciiLetter(shown[0]));
}

Stepped<MainMenuState, MenuAction> MainMenuStep(MainMenuState state, const Text& key,
                                                Language language) {
  const std::int16_t chosen = PlaceOfLetter(
      key, kMainEntryNames, [](const char* name) { return name; }, language);
  if (chosen != 0) return {{chosen}, MenuAction::Choose};
  if (key == kEscKey) {
    // The action depends on the cursor before this key: from place 1 the first Esc gives place 3
    // and None, and the next finds the cursor at 3 and gives Choose.
    return {{kAvsluta}, state.cursor == kAvsluta ? MenuAction::Choose : MenuAction::None};
  }
  if (key == kEnterKey) return {state, MenuAction::Choose};
  return {{MovedPosition(key, state.cursor, kAvsluta)}, MenuAction::None};
}

DifficultyMenuState DifficultyMenuStart(Difficulty in_force) {
  // 5 becomes place 4; other values pass through as their own place, so a 4 leaves the menu as 5
  // through ChosenDifficulty.
  const std::int16_t place = in_force == kExtrem ? kExtremPosition : in_force;
  return {place, place};
}

Stepped<DifficultyMenuState, MenuAction> DifficultyMenuStep(DifficultyMenuState state,
                                                            const Text& key, Language language) {
  if (key == kEscKey) {
    // ChosenDifficulty reads the cursor alone, so the cursor must go back before Choose, or Esc
    // would pick the entry it stood on.
    state.cursor = state.in_force;
    return {state, MenuAction::Choose};
  }
  // Places follow the order of kDifficulties, which must match the menu's rows: its fourth entry
  // gives kExtremPosition.
  const std::int16_t chosen = PlaceOfLetter(
      key, kDifficulties, [](const DifficultyNames& names) { return names.name; }, language);
  if (chosen != 0) {
    state.cursor = chosen;
    return {state, MenuAction::Choose};
  }
  if (key == kEnterKey) return {state, MenuAction::Choose};
  state.cursor = MovedPosition(key, state.cursor, kExtremPosition);
  return {state, MenuAction::None};
}

Difficulty ChosenDifficulty(const DifficultyMenuState& state) {
  return state.cursor == kExtremPosition ? kExtrem : state.cursor;
}

}  // namespace ormen
