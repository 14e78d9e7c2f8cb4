#include "presentation/title.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/fades.h"
#include "core/time_of_day.h"

namespace ormen {

namespace {

// A picture of cells read from an image file: rows and columns from 1, each
// cell the digit of its character (0 for anything that is not a digit).
class ImageGrid {
 public:
  ImageGrid(std::int16_t rows, std::int16_t columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  std::int16_t Rows() const { return rows_; }
  std::int16_t Columns() const { return columns_; }
  bool IsSet(std::int16_t row, std::int16_t column) const { return Cell(row, column) == 1; }
  std::int16_t& Cell(std::int16_t row, std::int16_t column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  std::int16_t Cell(std::int16_t row, std::int16_t column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

 private:
  std::int16_t rows_;
  std::int16_t columns_;
  std::vector<std::int16_t> cells_;
};

// The number a one-character text stands for: its digit, or 0.
std::int16_t CellValue(char character) {
  if (character >= '0' && character <= '9') return static_cast<std::int16_t>(character - '0');
  return 0;
}

// Fills `grid` from the first lines of the open text file `number`, one line
// per row; a line shorter than the grid leaves the rest of its row empty.
void ReadGrid(Files& files, std::int16_t number, ImageGrid& grid) {
  for (std::int16_t row = 1; row <= grid.Rows(); ++row) {
    const Text line = files.ReadLine(number);
    for (std::int16_t column = 1; column <= grid.Columns(); ++column) {
      const auto position = static_cast<std::size_t>(column - 1);
      grid.Cell(row, column) = position < line.size() ? CellValue(line[position]) : 0;
    }
  }
}

// The colour of a title picture's pixel: a wave over the screen around `base`.
std::int16_t WaveColour(std::int16_t x, std::int16_t y, float base) {
  const float value = 15.0f * std::cos(static_cast<float>(x) / 3.0f) + base +
                      15.0f * std::cos(static_cast<float>(y) / 5.0f);
  return static_cast<std::int16_t>(std::nearbyint(value));
}

// Paints the set cells of `grid` as boxes of cell_width x cell_height pixels;
// the cell at (row, column) starts at (cell_width * column + left,
// cell_height * row + top).
void PaintGrid(Display& display, const ImageGrid& grid, std::int16_t cell_width,
               std::int16_t cell_height, std::int16_t left, std::int16_t top, float base) {
  for (std::int16_t column = 1; column <= grid.Columns(); ++column) {
    for (std::int16_t row = 1; row <= grid.Rows(); ++row) {
      if (!grid.IsSet(row, column)) continue;
      const auto x1 = static_cast<std::int16_t>(cell_width * column + left);
      const auto y1 = static_cast<std::int16_t>(cell_height * row + top);
      for (std::int16_t x = x1; x < x1 + cell_width; ++x) {
        for (std::int16_t y = y1; y < y1 + cell_height; ++y) {
          display.SetPixel(x, y, WaveColour(x, y, base));
        }
      }
    }
  }
}

// The colour registers that carry the show: a conveyor from register 130
// down to register 1, and the range the key fade darkens.
constexpr int kStreamTop = 130;
constexpr int kKeyFadeTop = 161;
constexpr int kStartColourTop = 200;
constexpr float kBrightPhaseSeconds = 3.0f;

// A colour with signed levels, so that the steps of the show can compare them.
struct Levels {
  std::int16_t red = 0;
  std::int16_t green = 0;
  std::int16_t blue = 0;
  friend bool operator==(const Levels&, const Levels&) = default;
};

Levels FromRgb(Rgb rgb) { return {rgb.red, rgb.green, rgb.blue}; }
Rgb ToRgb(Levels levels) {
  return {static_cast<std::uint8_t>(levels.red), static_cast<std::uint8_t>(levels.green),
          static_cast<std::uint8_t>(levels.blue)};
}
bool IsBlack(Rgb rgb) { return rgb.red + rgb.green + rgb.blue == 0; }

// One level towards the target, only downwards or only upwards.
void LowerTowards(std::int16_t& level, std::int16_t target) {
  if (level > target) --level;
}
void RaiseTowards(std::int16_t& level, std::int16_t target) {
  if (level < target) ++level;
}

std::int16_t RandomLevel(Display& display) {
  return static_cast<std::int16_t>(std::floor(static_cast<double>(display.Random()) * 62.0 + 1.0));
}

// The stream of colours through registers 1 to 130: a new colour enters at
// the top each frame and every register takes the colour of the one above.
// After three seconds the stream runs dark; a key ends it at once. Returns
// whether a key ended it.
bool RunColourShow(Display& display) {
  Levels target{1, 1, 1};
  bool ending = false;
  const float start = display.TimeOfDay();
  while (true) {
    display.WaitVerticalRetrace();
    Rgb colour;
    for (int i = 2; i <= kStreamTop; ++i) {
      colour = display.ReadColourRegister(i);
      display.WriteColourRegister(i - 1, colour.red, colour.green, colour.blue);
    }
    Levels head = FromRgb(colour);
    LowerTowards(head.red, target.red);
    LowerTowards(head.green, target.green);
    LowerTowards(head.blue, target.blue);
    if (!ending) {
      RaiseTowards(head.red, target.red);
      RaiseTowards(head.green, target.green);
      RaiseTowards(head.blue, target.blue);
      if (head == target) {
        target.red = RandomLevel(display);
        target.green = RandomLevel(display);
        target.blue = RandomLevel(display);
      }
    }
    const Rgb fed = ToRgb(head);
    display.WriteColourRegister(kStreamTop, fed.red, fed.green, fed.blue);
    if (SecondsSince(start, display.TimeOfDay()) > kBrightPhaseSeconds) {
      ending = true;
      target = Levels{};
    }
    const Rgb bottom = display.ReadColourRegister(1);
    const bool key = !display.PollKey().empty();
    if (key || IsBlack(bottom)) return !IsBlack(bottom);
  }
}

// Darkens registers 1 to 161 by two levels a frame until all are black.
void FadeShowAway(Display& display) {
  bool lit = true;
  while (lit) {
    display.WaitVerticalRetrace();
    lit = false;
    for (int i = 1; i <= kKeyFadeTop; ++i) {
      Levels levels = FromRgb(display.ReadColourRegister(i));
      for (std::int16_t* level : {&levels.red, &levels.green, &levels.blue}) {
        *level = static_cast<std::int16_t>(*level > 2 ? *level - 2 : 0);
      }
      const Rgb rgb = ToRgb(levels);
      display.WriteColourRegister(i, rgb.red, rgb.green, rgb.blue);
      if (!IsBlack(rgb)) lit = true;
    }
  }
}

// The banner at the top of the game screen: each set cell a 3 x 1 box.
void DrawGameBanner(Display& display, const ImageGrid& banner) {
  for (std::int16_t row = 1; row <= banner.Rows(); ++row) {
    for (std::int16_t column = 1; column <= banner.Columns(); ++column) {
      if (!banner.IsSet(row, column)) continue;
      const auto x = static_cast<std::int16_t>(5 * column + 90);
      const auto y = static_cast<std::int16_t>(2 * row + 30);
      display.FillBox(x, y, static_cast<std::int16_t>(x + 2), y, 15);
    }
  }
}

// Brings colour 15 from black to its target colour as a fade in does.
void FadeInColour15(Display& display, const PaletteEntry& target) {
  for (std::int16_t step = 0; step <= kFadeInSteps; ++step) {
    display.WaitVerticalRetrace();
    display.WriteColourRegister(15, FadedLevel(target.red, step, kFadeInSteps),
                                FadedLevel(target.green, step, kFadeInSteps),
                                FadedLevel(target.blue, step, kFadeInSteps));
  }
}

// The banner's picture, from vilbor.img.
ImageGrid ReadBanner(Files& files) {
  ImageGrid banner(18, 92);
  files.OpenFile(Cp437("vilbor.img"), 1, FileMode::ModeInput, -1, kLargestPictureBytes);
  ReadGrid(files, 1, banner);
  files.CloseFile(1);
  return banner;
}

}  // namespace

void DrawTitleBanner(Game& game) { DrawGameBanner(game.display, ReadBanner(game.files)); }

void ShowTitleSequenceEnd(Game& game) {
  Display& display = game.display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i <= 15; ++i) display.WriteColourRegister(i, 0, 0, 0);
  DrawTitleBanner(game);
  const PaletteEntry& white = game.palette[15];
  display.WriteColourRegister(15, static_cast<std::uint8_t>(white.red),
                              static_cast<std::uint8_t>(white.green),
                              static_cast<std::uint8_t>(white.blue));
}

void PlayTitleSequence(Game& game) {
  Display& display = game.display;
  Files& files = game.files;

  const ImageGrid banner = ReadBanner(files);
  ImageGrid second(10, 11);
  const std::int16_t number = files.FreeFileNumber();
  files.OpenFile(Cp437("2.img"), number, FileMode::ModeInput, -1, kLargestPictureBytes);
  ReadGrid(files, number, second);
  files.CloseFile(number);

  display.SetVideoMode(VideoMode::Mode320x200x256);
  for (int i = 0; i <= kStartColourTop; ++i) display.WriteColourRegister(i, 1, 1, 1);
  PaintGrid(display, banner, 3, 2, 20, 70, 100.0f);
  PaintGrid(display, second, 5, 4, 129, 120, 32.0f);

  if (RunColourShow(display)) FadeShowAway(display);

  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i <= 15; ++i) display.WriteColourRegister(i, 0, 0, 0);
  DrawGameBanner(display, banner);
  FadeInColour15(display, game.palette[15]);
}

}  // namespace ormen
