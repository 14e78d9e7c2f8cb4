/*
 * Sets up a game state directly, without playing up to it, and reads the result back from the
 * screen. The CoreGame constructor prepares display and game. PutFood and PlaceSnake then write
 * both the play state and the pixels, so game code run through Run finds the two in agreement. The
 * cell readers look only at pixels, not at the ring or the play state.
 */
#include "tests/support/game_fixture.h"

#include <ostream>

#include "core/cell_painter.h"
#include "core/playfield.h"

namespace ormen::testing {

namespace {

// Lets the limit be passed to the display in the constructor's initialiser list.
HeadlessOptions WithFrameLimit(long frame_limit) {
  HeadlessOptions options;
  options.frame_limit = frame_limit;
  return options;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "(" << cell.column << ", " << cell.row << ")";
}

std::set<Cell> CellsWhere(const Display& display, const std::function<bool(int)>& wanted) {
  std::set<Cell> cells;
  for (int row = 1; row <= 32; ++row) {
    for (int column = 1; column <= 33; ++column) {
      // Only the centre pixel counts: cell (1, 1) is judged by pixel (56, 92).
      if (wanted(display.GetPixel(CentreX(column), CentreY(row)))) cells.insert({column, row});
    }
  }
  return cells;
}

std::set<Cell> SnakeCells(const Display& display) {
  return CellsWhere(display, [](int colour) { return colour >= 10 && colour <= 14; });
}

std::set<Cell> WallCells(const Display& display) {
  return CellsWhere(display, [](int colour) { return colour == 5; });
}

// Offset (dx, dy) lands at index 9 * (dy + 4) + dx + 4, so the centre is element 40.
std::vector<int> CellPixels(const Display& display, Cell cell) {
  std::vector<int> pixels;
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      pixels.push_back(display.GetPixel(static_cast<std::int16_t>(CentreX(cell.column) + dx),
                                        static_cast<std::int16_t>(CentreY(cell.row) + dy)));
    }
  }
  return pixels;
}

CoreGame::CoreGame(Difficulty difficulty, long frame_limit)
    : display(WithFrameLimit(frame_limit)), game(display) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetColour(5);
  game.difficulty = difficulty;
  for (int slot = 1; slot <= 11; ++slot) {
    game.highscores[slot].name = Cp437("Brunhov");
    // Pads the name with spaces to the fixed length kNameLength.
    game.highscores[slot].name.resize(kNameLength, ' ');
    game.highscores[slot].score = 0;
  }
  ReadSprites(game);
  DrawPlayfieldFrame(game);
}

ProgramResult CoreGame::Run(const std::function<void()>& body) { return RunToEnd(display, body); }

void CoreGame::PutFood(Cell cell) {
  game.play.food_x = CentreX(cell.column);
  game.play.food_y = CentreY(cell.row);
  CellPainter(game, game.play.food_x, game.play.food_y, kFoodMode, 0);
}

// Clears only the coordinates; food already drawn stays on the screen.
void CoreGame::NoFood() {
  game.play.food_x = 0;
  game.play.food_y = 0;
}

// `cells` must not be empty, since the head is read from its back, and `direction` must be 0 to 4,
// as it indexes the step tables.
void CoreGame::PlaceSnake(const std::vector<Cell>& cells, std::int16_t direction) {
  PlayState& play = game.play;
  // The tail index stays one before the first cell's entry: three cells fill entries 101 to 103,
  // and head_index becomes 103.
  play.tail_index = 100;
  std::int16_t index = play.tail_index;
  for (const Cell& cell : cells) {
    ++index;
    game.ring.x[index] = CentreX(cell.column);
    game.ring.y[index] = CentreY(cell.row);
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const auto x = static_cast<std::int16_t>(CentreX(cell.column) + dx);
        const auto y = static_cast<std::int16_t>(CentreY(cell.row) + dy);
        display.SetPixel(x, y, HeadShade(kHeadColourBase, x, y));
      }
    }
  }
  play.head_index = index;
  play.head_x = CentreX(cells.back().column);
  play.head_y = CentreY(cells.back().row);
  play.direction = direction;
  // One step is a cell's 9 pixels: direction 3 gives (9, 0).
  constexpr int kStepX[] = {0, -9, 0, 9, 0};
  constexpr int kStepY[] = {0, 0, -9, 0, 9};
  play.step_x = static_cast<std::int16_t>(kStepX[direction]);
  play.step_y = static_cast<std::int16_t>(kStepY[direction]);
}

}  // namespace ormen::testing
