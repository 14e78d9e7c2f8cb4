// The main menu and the difficulty menu on screen: the entries, the cursor
// marks moved as records/menu_steps.h decides, and the chosen entry's effect.
#include "records/menus.h"

#include <cstdint>
#include <span>

#include "core/difficulties.h"
#include "core/fades.h"
#include "core/playfield.h"
#include "records/menu_steps.h"
#include "records/settings.h"

namespace ormen {

namespace {

constexpr std::int16_t kLetterColour = 6;
constexpr std::int16_t kTextColour = 5;

// One menu line: its name, the first letter (in its own colour) at one
// column and the rest right after it. A translated name stands centred on
// the Swedish name's cells.
struct MenuEntry {
  std::int16_t row;
  std::int16_t letter_column;
  const char* name;  // UTF-8, Swedish; its first letter is ASCII in every language
};

constexpr MenuEntry kMainEntries[] = {
    {14, 24, kMainEntryNames[0]},
    {15, 24, kMainEntryNames[1]},
    {16, 23, kMainEntryNames[2]},
};

// The Difficulties in the order of the menu, by their names.
constexpr MenuEntry kDifficultyEntries[] = {
    {14, 24, kDifficulties[0].name},
    {15, 23, kDifficulties[1].name},
    {16, 24, kDifficulties[2].name},
    {17, 23, kDifficulties[3].name},
};

// The columns of the cursor marks "<" and ">" of each menu.
constexpr std::int16_t kCursorLeftColumn = 21;
constexpr std::int16_t kMainCursorRightColumn = 31;
constexpr std::int16_t kDifficultyCursorRightColumn = 30;

void PrintEntries(Display& display, std::span<const MenuEntry> entries, Language language) {
  for (const MenuEntry& entry : entries) {
    const Text name = Translated(language, entry.name);
    const std::int16_t column = CentredColumn(entry.letter_column, entry.name, name);
    display.SetColour(kLetterColour);
    PrintAt(display, entry.row, column, name.substr(0, 1));
    display.SetColour(kTextColour);
    PrintAt(display, entry.row, static_cast<std::int16_t>(column + 1), name.substr(1));
  }
}

// The cursor marks at a position's row, or blanks that remove them.
void PrintMenuCursor(Display& display, std::int16_t position, std::int16_t right_column,
                     bool shown) {
  const auto row = static_cast<std::int16_t>(13 + position);
  PrintAt(display, row, kCursorLeftColumn, shown ? "<" : " ");
  PrintAt(display, row, right_column, shown ? ">" : " ");
}

// Runs a menu's keys, one a frame, until one chooses an entry; gives the
// menu as it was then. A key removes the cursor marks, and the marks are
// printed where the step puts the cursor, every frame.
template <typename State>
State ChooseEntry(Display& display, State menu,
                  Stepped<State, MenuAction> (*step)(State, const Text&, Language),
                  Language language, std::int16_t right_column) {
  for (;;) {
    const Text key = display.PollKey();
    display.WaitVerticalRetrace();
    if (!key.empty()) PrintMenuCursor(display, menu.cursor, right_column, false);
    const Stepped<State, MenuAction> stepped = step(menu, key, language);
    const bool moved = stepped.state.cursor != menu.cursor;
    menu = stepped.state;
    PrintMenuCursor(display, menu.cursor, right_column, true);
    if (stepped.action == MenuAction::Choose) {
      display.AnnounceSound(SoundEvent::MenuChoose);
      return menu;
    }
    if (moved) display.AnnounceSound(SoundEvent::MenuMove);
  }
}

}  // namespace

std::int16_t ChooseMainEntry(Game& game) {
  PrintEntries(game.display, kMainEntries, game.language);
  FadeIn(game);
  return ChooseEntry(game.display, MainMenuState{}, MainMenuStep, game.language,
                     kMainCursorRightColumn)
      .cursor;
}

void ChooseDifficulty(Game& game) {
  PrintEntries(game.display, kDifficultyEntries, game.language);
  FadeIn(game);
  // The Difficulty in force stays in force until an entry is chosen: an
  // orderly end while the menu is open saves that one, not the cursor's.
  const DifficultyMenuState chosen =
      ChooseEntry(game.display, DifficultyMenuStart(game.difficulty), DifficultyMenuStep,
                  game.language, kDifficultyCursorRightColumn);
  game.difficulty = ChosenDifficulty(chosen);
  game.choices.difficulty_chosen = true;
  SettingsChanged(game);
  FadeOut(game);
  ClearPlayfield(game);
}

}  // namespace ormen
