#include "records/highscore_table.h"

#include <cstdint>

#include "core/difficulties.h"
#include "records/highscore_file.h"

namespace ormen {

namespace {

constexpr std::int16_t kTitleRow = 7;
constexpr std::int16_t kTitleColumn = 53;
constexpr std::int16_t kRowColumn = 51;

// The title of a Difficulty's table; empty for a Difficulty that has none.
Text HighscoreTitle(Difficulty difficulty, Language language) {
  const DifficultyNames* names = FindDifficulty(difficulty);
  return names == nullptr ? Text() : Translated(language, names->title);
}

}  // namespace

namespace {

void ShowTitle(Game& game) {
  const Text title = HighscoreTitle(game.difficulty, game.language);
  if (!title.empty()) {
    game.display.SetTextCursor(kTitleRow, kTitleColumn);
    game.display.PrintText(title);
  }
}

}  // namespace

void ShowHighscores(Game& game) {
  ShowTitle(game);
  LoadHighscores(game, HighscoreRow);
}

void ShowHeldHighscores(Game& game) {
  ShowTitle(game);
  for (std::int16_t slot = 1; slot <= 10; ++slot) HighscoreRow(game, slot);
}

void HighscoreRow(Game& game, std::int16_t slot) {
  const HighscoreRecord& record = game.highscores[static_cast<std::size_t>(slot)];
  game.display.SetTextCursor(static_cast<std::int16_t>(9 + slot), kRowColumn);
  if (record.score > 0) {
    game.display.PrintUsing(Cp437("\\              \\ #####"), {record.name, record.score});
  } else {
    // Two empty texts through the same widths: 22 blanks clear the row.
    game.display.PrintUsing(Cp437("\\              \\ \\   \\"), {Text(), Text()});
  }
}

}  // namespace ormen
