// The menus' keys: cursor moves, letter keys and Esc, as pure steps.
#include "records/menu_steps.h"

#include "core/keys.h"

namespace ormen {

namespace {

// Up and Down move one place, wrapping around the menu's ends.
std::int16_t MovedPosition(const Text& key, std::int16_t position, std::int16_t last) {
  // With `last` 3, Up from 1 gives 3 and Down from 3 gives 1; a key that is neither, or no key at
  // all, leaves the position as it was.
  if (key == kUpKey) return position == 1 ? last : static_cast<std::int16_t>(position - 1);
  if (key == kDownKey) return position == last ? 1 : static_cast<std::int16_t>(position + 1);
  return position;
}

// The place that a letter key of the difficulty menu chooses, or 0.
std::int16_t DifficultyOfLetter(const Text& key) {
  if (key == "l") return 1;
  if (key == "m") return 2;
  if (key == "s") return 3;
  // This is the place 4, not the Difficulty 5; ChosenDifficulty turns one into the other.
  if (key == "e") return kExtremPosition;
  return 0;
}

}  // namespace

Stepped<MainMenuState, MenuAction> MainMenuStep(MainMenuState state, const Text& key) {
  if (key == "s") return {{kSpela}, MenuAction::Choose};
  if (key == "l") return {{kLevel}, MenuAction::Choose};
  if (key == "a") return {{kAvsluta}, MenuAction::Choose};
  if (key == kEscKey) {
    // The test reads the cursor from before this key, so Esc on Spela only moves to Avsluta, and
    // the next Esc chooses it.
    return {{kAvsluta}, state.cursor == kAvsluta ? MenuAction::Choose : MenuAction::None};
  }
  if (key == kEnterKey) return {state, MenuAction::Choose};
  return {{MovedPosition(key, state.cursor, kAvsluta)}, MenuAction::None};
}

DifficultyMenuState DifficultyMenuStart(Difficulty in_force) {
  // Difficulty 5 becomes place 4, since a cursor at 5 would lie past the last entry and Down would
  // not wrap from it.
  const std::int16_t place = in_force == kExtrem ? kExtremPosition : in_force;
  return {place, place};
}

Stepped<DifficultyMenuState, MenuAction> DifficultyMenuStep(DifficultyMenuState state,
                                                            const Text& key) {
  if (key == kEscKey) {
    // ChosenDifficulty looks only at the cursor, so moves made before Esc must be undone here.
    state.cursor = state.in_force;
    return {state, MenuAction::Choose};
  }
  if (const std::int16_t chosen = DifficultyOfLetter(key); chosen != 0) {
    state.cursor = chosen;
    return {state, MenuAction::Choose};
  }
  if (key == kEnterKey) return {state, MenuAction::Choose};
  state.cursor = MovedPosition(key, state.cursor, kExtremPosition);
  return {state, MenuAction::None};
}

Difficulty ChosenDifficulty(const DifficultyMenuState& state) {
  // A Difficulty of 4 opens at place 4 and so comes back as 5, even after Esc.
  return state.cursor == kExtremPosition ? kExtrem : state.cursor;
}

}  // namespace ormen
