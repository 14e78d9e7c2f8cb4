// The playfield frame, the side panel outline and the score line.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "platform/machine/translation.h"

namespace ormen {

// Pixel centre of grid cell (column, row).
constexpr std::int16_t CellCentreX(int column) {
  return static_cast<std::int16_t>(47 + 9 * column);
}
constexpr std::int16_t CellCentreY(int row) { return static_cast<std::int16_t>(83 + 9 * row); }

// The panel's bottom line: the score, "Pause" and the name prompt.
inline constexpr std::int16_t kPanelLineRow = 23;
inline constexpr std::int16_t kPanelLineColumn = 50;
// "Game Over" in the playfield: after a game, and at a watched replay's end.
inline constexpr std::int16_t kGameOverRow = 14;
inline constexpr std::int16_t kGameOverColumn = 22;
inline constexpr const char* kGameOverText = Translatable("Game Over");

// The highest score: the highscore file holds no more.
inline constexpr std::int16_t kMaxScore = 32767;

void DrawPlayfieldFrame(Game& game);
void ClearPlayfield(Game& game);
void PrintScoreLine(Game& game);

// Prints a text at a row and column of the text grid, with a line end unless
// asked otherwise.
inline void PrintAt(Display& display, std::int16_t row, std::int16_t column, const Text& text,
                    bool line_end = true) {
  display.SetTextCursor(row, column);
  display.PrintText(text, line_end);
}

// The column where `text` stands centred on the cells where `swedish` (its
// Swedish text, as the code writes it) stands from `column`: the same column
// for the Swedish text itself.
inline std::int16_t CentredColumn(std::int16_t column, std::string_view swedish, const Text& text) {
  const auto swedish_width = static_cast<int>(Cp437(swedish).size());
  const auto width = static_cast<int>(text.size());
  return static_cast<std::int16_t>(column + (swedish_width - width) / 2);
}

// Prints the translation of `swedish` centred where the Swedish text stands
// from (row, column).
inline void PrintCentred(Game& game, std::int16_t row, std::int16_t column,
                         std::string_view swedish) {
  const Text text = Translated(game.language, swedish);
  PrintAt(game.display, row, CentredColumn(column, swedish, text), text);
}

// Adds the pending points to the score at once and clears them (the score
// stops at kMaxScore). Prints nothing.
void SettlePendingPoints(Game& game);
// Moves one pending point into the score (the score stops at kMaxScore).
void FeedOnePoint(Game& game);

}  // namespace ormen
