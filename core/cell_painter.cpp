#include "core/cell_painter.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "core/playfield.h"
#include "core/sprite_data.h"

namespace ormen {

namespace {

// The 9x9 box of the cell centred on (x, y).
void FillCell(Display& display, std::int16_t x, std::int16_t y, std::int16_t colour) {
  display.FillBox(static_cast<std::int16_t>(x - 4), static_cast<std::int16_t>(y - 4),
                  static_cast<std::int16_t>(x + 4), static_cast<std::int16_t>(y + 4), colour);
}

void DrawFood(Game& game, std::int16_t x, std::int16_t y) {
  const int k =
      static_cast<int>(std::floor(kSpriteCount * static_cast<double>(game.display.Random())));
  const std::span<const std::int16_t> sprite(
      game.sprites.data() + static_cast<std::size_t>(k) * kSpriteWords, kSpriteWords);
  game.display.PutImage(static_cast<std::int16_t>(x - 4), static_cast<std::int16_t>(y - 4), sprite,
                        PutAction::Xor);
}

// The wipe runs from the cell's back edge to its front edge, one line of nine
// pixels at a time; the retrace waits between lines pace the whole game.
void HeadWipe(Game& game, std::int16_t x, std::int16_t y, std::int16_t base,
              std::int16_t direction) {
  if (direction < kLeft || direction > kDown) return;
  Display& display = game.display;
  for (int i = -4; i <= 4; ++i) {
    if (i % game.difficulty == 0) display.WaitVerticalRetrace();
    for (int j = -4; j <= 4; ++j) {
      int px = 0;
      int py = 0;
      switch (direction) {
        case kLeft:
          px = x - i;
          py = y + j;
          break;
        case kUp:
          px = x + j;
          py = y - i;
          break;
        case kRight:
          px = x + i;
          py = y + j;
          break;
        default:
          px = x + j;
          py = y + i;
          break;
      }
      const auto spx = static_cast<std::int16_t>(px);
      const auto spy = static_cast<std::int16_t>(py);
      display.SetPixel(spx, spy, HeadShade(base, spx, spy));
    }
  }
}

// The food formula draws column 1 to 33 and row 0 to 31.
constexpr int kFoodColumns = 33;
constexpr int kFoodRows = 32;

bool AnyFoodCellFree(const Display& display) {
  for (int column = 1; column <= kFoodColumns; ++column) {
    for (int row = 0; row < kFoodRows; ++row) {
      if (display.GetPixel(CellCentreX(column), CellCentreY(row)) <= 0) return true;
    }
  }
  return false;
}

}  // namespace

std::int16_t HeadShade(std::int16_t base, std::int16_t px, std::int16_t py) {
  const double value = base + std::cos(px / 3.0) + std::cos(py / 3.0);
  return static_cast<std::int16_t>(std::nearbyint(value));
}

void CellPainter(Game& game, std::int16_t x, std::int16_t y, std::int16_t mode,
                 std::int16_t direction) {
  if (mode == kEraseMode) {
    FillCell(game.display, x, y, 0);
  } else if (mode == kFoodMode) {
    DrawFood(game, x, y);
  } else {
    HeadWipe(game, x, y, mode, direction);
  }
}

void ReadSprites(Game& game) {
  std::size_t entry = 0;
  for (const SpriteLine& line : kSpriteData) {
    for (const std::int16_t value : line) game.sprites[entry++] = value;
  }
}

void PlaceFood(Game& game) {
  Display& display = game.display;
  PlayState& play = game.play;
  // With no free cell left the random tries below would never end: the game
  // then goes on without food until the snake runs into something.
  if (!AnyFoodCellFree(display)) {
    play.food_x = 0;
    play.food_y = 0;
    return;
  }
  do {
    const int column = 1 + static_cast<int>(kFoodColumns * static_cast<double>(display.Random()));
    play.food_x = CellCentreX(column);
    const int row = static_cast<int>(kFoodRows * static_cast<double>(display.Random()));
    play.food_y = CellCentreY(row);
  } while (display.GetPixel(play.food_x, play.food_y) > 0);
  CellPainter(game, play.food_x, play.food_y, kFoodMode, 0);
}

void WallBlock(Game& game, std::int16_t column, std::int16_t row) {
  Display& display = game.display;
  display.WaitVerticalRetrace();
  display.WaitVerticalRetrace();
  FillCell(display, CellCentreX(column), CellCentreY(row), -1);
}

}  // namespace ormen
