#include "records/menus.h"

#include <cstdint>
#include <span>

#include "core/keys.h"
#include "core/playfield.h"
#include "presentation/palette.h"
#include "records/exit_sequence.h"
#include "records/highscore_table.h"

namespace ormen {

namespace {

constexpr std::int16_t kLetterColour = 6;
constexpr std::int16_t kTextColour = 5;

// One menu line: its first letter and the rest, each at its own column.
struct MenuEntry {
  std::int16_t row;
  std::int16_t letter_column;
  const char* letter;
  std::int16_t rest_column;
  const char* rest;
};

constexpr MenuEntry kMainEntries[] = {
    {14, 24, "S", 25, "pela"},
    {15, 24, "L", 25, "evel"},
    {16, 23, "A", 24, "vsluta"},
};

constexpr MenuEntry kDifficultyEntries[] = {
    {14, 24, "L", 25, "ätt"},
    {15, 23, "M", 24, "ellan"},
    {16, 24, "S", 25, "vår"},
    {17, 23, "E", 24, "xtrem"},
};

// The columns of the cursor marks "<" and ">" of each menu.
constexpr std::int16_t kCursorLeftColumn = 21;
constexpr std::int16_t kMainCursorRightColumn = 31;
constexpr std::int16_t kDifficultyCursorRightColumn = 30;

// The main menu's positions.
constexpr std::int16_t kSpela = 1;
constexpr std::int16_t kLevel = 2;
constexpr std::int16_t kAvsluta = 3;

// The menu position of Extrem, which stands for the Difficulty 5.
constexpr std::int16_t kExtremPosition = 4;
constexpr Difficulty kExtrem = 5;

void PrintEntries(Game& game, std::span<const MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    game.display.SetColour(kLetterColour);
    PrintAt(game, entry.row, entry.letter_column, Cp437(entry.letter));
    game.display.SetColour(kTextColour);
    PrintAt(game, entry.row, entry.rest_column, Cp437(entry.rest));
  }
}

// The cursor marks at a position's row, or blanks that remove them.
void PrintMenuCursor(Game& game, std::int16_t position, std::int16_t right_column, bool shown) {
  const auto row = static_cast<std::int16_t>(13 + position);
  PrintAt(game, row, kCursorLeftColumn, shown ? "<" : " ");
  PrintAt(game, row, right_column, shown ? ">" : " ");
}

// Up and Down move one place, wrapping around the menu's ends.
std::int16_t MovedPosition(const Text& key, std::int16_t position, std::int16_t last) {
  if (key == kUpKey) return position == 1 ? last : static_cast<std::int16_t>(position - 1);
  if (key == kDownKey) return position == last ? 1 : static_cast<std::int16_t>(position + 1);
  return position;
}

// The position that a letter key of the difficulty menu chooses, or 0.
std::int16_t DifficultyOfLetter(const Text& key) {
  if (key == "l") return 1;
  if (key == "m") return 2;
  if (key == "s") return 3;
  if (key == "e") return kExtremPosition;
  return 0;
}

// Runs the main menu's keys until one chooses an entry; gives its position.
std::int16_t ChooseMainEntry(Game& game) {
  std::int16_t selection = kSpela;
  for (;;) {
    Text key = game.display.PollKey();
    game.display.WaitVerticalRetrace();
    if (!key.empty()) PrintMenuCursor(game, selection, kMainCursorRightColumn, false);
    selection = MovedPosition(key, selection, kAvsluta);
    if (key == "s") {
      selection = kSpela;
      key = kEnterKey;
    } else if (key == "l") {
      selection = kLevel;
      key = kEnterKey;
    } else if (key == "a") {
      selection = kAvsluta;
      key = kEnterKey;
    } else if (key == kEscKey) {
      // The first Esc goes to Avsluta, a second one chooses it.
      if (selection == kAvsluta) key = kEnterKey;
      selection = kAvsluta;
    }
    PrintMenuCursor(game, selection, kMainCursorRightColumn, true);
    if (key == kEnterKey) return selection;
  }
}

}  // namespace

void MainMenu(Game& game) {
  ClearPlayfield(game);
  for (;;) {
    PrintEntries(game, kMainEntries);
    FadeIn(game);
    switch (ChooseMainEntry(game)) {
      case kSpela:
        FadeOut(game);
        ClearPlayfield(game);
        return;
      case kLevel:
        FadeOut(game);
        ClearPlayfield(game);
        ChooseDifficulty(game);
        ShowHighscores(game);
        break;
      default:
        ExitSequence(game);
    }
  }
}

void ChooseDifficulty(Game& game) {
  PrintEntries(game, kDifficultyEntries);
  FadeIn(game);
  // The cursor starts at the Difficulty in force (Extrem's 5 at its place 4),
  // which stays in force until an entry is chosen: an orderly end while the
  // menu is open saves that one, not the cursor's.
  const std::int16_t on_entry = game.difficulty == kExtrem ? kExtremPosition : game.difficulty;
  std::int16_t cursor = on_entry;
  for (;;) {
    Text key = game.display.PollKey();
    game.display.WaitVerticalRetrace();
    if (!key.empty()) {
      PrintMenuCursor(game, cursor, kDifficultyCursorRightColumn, false);
      cursor = MovedPosition(key, cursor, kExtremPosition);
      if (key == kEscKey) {
        cursor = on_entry;
        key = kEnterKey;
      } else if (const std::int16_t chosen = DifficultyOfLetter(key); chosen != 0) {
        cursor = chosen;
        key = kEnterKey;
      }
    }
    PrintMenuCursor(game, cursor, kDifficultyCursorRightColumn, true);
    if (key == kEnterKey) break;
  }
  game.difficulty = cursor == kExtremPosition ? kExtrem : cursor;
  FadeOut(game);
  ClearPlayfield(game);
}

}  // namespace ormen
