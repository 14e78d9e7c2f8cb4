// The rules of the main menu and the difficulty menu: how a key moves the
// cursor and which key chooses an entry. The menus (records/menus.h) draw
// the cursor these give and act on the chosen entry.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "platform/machine/language.h"
#include "platform/machine/text.h"
#include "platform/machine/translation.h"
#include "records/screen_step.h"

namespace ormen {

// What a key does in a menu: the cursor may have moved, or an entry is chosen.
enum class MenuAction { None, Choose };

// The main menu's positions, from the top.
inline constexpr std::int16_t kSpela = 1;
inline constexpr std::int16_t kLevel = 2;
inline constexpr std::int16_t kAvsluta = 3;

// The main menu's entries from the top, as the code writes them; each is
// shown, and chosen by its first letter, in the game's language.
inline constexpr const char* kMainEntryNames[] = {Translatable("Spela"), Translatable("Level"),
                                                  Translatable("Avsluta")};

// The key (a lower-case letter) that chooses the entry named `name` at once:
// the first letter of its name in `language`.
Text EntryLetter(const char* name, Language language);

struct MainMenuState {
  std::int16_t cursor = kSpela;
  friend bool operator==(const MainMenuState&, const MainMenuState&) = default;
};

// Up and Down move with wrap-around, Enter chooses, each entry's letter (s,
// l and a in Swedish) chooses it at once, the first Esc goes to Avsluta and
// a second one chooses it.
Stepped<MainMenuState, MenuAction> MainMenuStep(MainMenuState state, const Text& key,
                                                Language language = Language::kSwedish);

// The difficulty menu's place of Extrem, which stands for the Difficulty 5.
inline constexpr std::int16_t kExtremPosition = 4;
inline constexpr Difficulty kExtrem = 5;

struct DifficultyMenuState {
  std::int16_t cursor = 1;    // 1 Lätt, 2 Mellan, 3 Svår, 4 Extrem
  std::int16_t in_force = 1;  // the place of the Difficulty in force, where Esc goes back to
  friend bool operator==(const DifficultyMenuState&, const DifficultyMenuState&) = default;
};

// The menu as it opens: the cursor on the Difficulty in force, Extrem's 5
// (and a 4 from an edited settings file) at place 4.
DifficultyMenuState DifficultyMenuStart(Difficulty in_force);

// Up and Down move with wrap-around, Enter chooses, each Difficulty's letter
// (l, m, s and e in Swedish) chooses it at once, Esc chooses the Difficulty
// in force.
Stepped<DifficultyMenuState, MenuAction> DifficultyMenuStep(DifficultyMenuState state,
                                                            const Text& key,
                                                            Language language = Language::kSwedish);

// The Difficulty of the entry under the cursor: the place, 5 for Extrem.
Difficulty ChosenDifficulty(const DifficultyMenuState& state);

}  // namespace ormen
