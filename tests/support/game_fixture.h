// For the tests of the game core: a Game on a headless display as the play
// loop finds it, and readers of the playfield's cells.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "tests/support/play_dir.h"

namespace ormen::testing {

// A grid cell of the playfield (column, row).
struct Cell {
  int column = 0;
  int row = 0;
  auto operator<=>(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Cell& cell);

inline std::int16_t CentreX(int column) { return static_cast<std::int16_t>(47 + 9 * column); }
inline std::int16_t CentreY(int row) { return static_cast<std::int16_t>(83 + 9 * row); }
inline Cell CellOf(std::int16_t x, std::int16_t y) { return {(x - 47) / 9, (y - 83) / 9}; }

// The playable cells (columns 1 to 33, rows 1 to 32) whose centre pixel has a
// colour that `wanted` accepts.
std::set<Cell> CellsWhere(const Display& display, const std::function<bool(int)>& wanted);
// Cells in the snake's shading colours 10 to 14.
std::set<Cell> SnakeCells(const Display& display);
// Cells of the wall colour 5.
std::set<Cell> WallCells(const Display& display);
// The 81 colours of a cell, row by row.
std::vector<int> CellPixels(const Display& display, Cell cell);

// The screen as a game finds it: 640x480x16 with the playfield frame and the
// panel drawn, text colour 5, the food pictures read, a fresh play state, a
// highscore table of default entries, in an empty working directory.
class CoreGame {
 public:
  explicit CoreGame(Difficulty difficulty = 2, long frame_limit = 200000);

  // Runs `body` as the program would: an end or a stop of the run returns.
  ProgramResult Run(const std::function<void()>& body);
  // Food at a cell (drawn as the game draws it), or no food at all.
  void PutFood(Cell cell);
  void NoFood();
  // Paints a snake along `cells` (tail first) into the ring and the screen and
  // sets the play state to move on from its last cell in `direction`.
  void PlaceSnake(const std::vector<Cell>& cells, std::int16_t direction);

  PlayDir dir{false};
  HeadlessDisplay display;
  Game game;
};

}  // namespace ormen::testing
