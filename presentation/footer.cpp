#include "presentation/footer.h"

namespace ormen {

namespace {

constexpr std::int16_t kFooterColour = 15;
constexpr std::int16_t kGameTextColour = 5;

}  // namespace

void DrawCreditsFooter(Game& game, const Text& version) {
  Display& display = game.display;
  display.WaitVerticalRetrace();
  display.SetColour(kFooterColour);
  display.SetTextCursor(26, 1);
  display.PrintText(Text(80, '-'));
  const Text credit = Translated(game.language, kCreditLine);
  display.SetTextCursor(27, static_cast<std::int16_t>(kCreditLineLastColumn + 1 - credit.size()));
  display.PrintText(credit);
  display.SetTextCursor(28, 30);
  display.PrintText(Cp437(kMakerAddress));
  display.SetTextCursor(27, 65);
  display.PrintText(Translated(game.language, "Ver:") + " ", false);
  display.PrintText(version);
  DrawTrademarkGlyph(game, 441, 418, kFooterColour);
  display.SetColour(kGameTextColour);
}

// A small "TM": a T of two boxes, an M of two strokes joined by a V of pixels.
void DrawTrademarkGlyph(Game& game, std::int16_t x, std::int16_t y, std::int16_t colour) {
  struct Offset {
    std::int16_t dx;
    std::int16_t dy;
  };
  struct Box {
    Offset from;
    Offset to;
  };
  static constexpr Box kBoxes[] = {
      {{0, 0}, {5, 1}},    // the bar of the T
      {{2, 0}, {3, 5}},    // the stem of the T
      {{8, 0}, {9, 5}},    // the left stroke of the M
      {{13, 0}, {14, 5}},  // the right stroke of the M
  };
  static constexpr Offset kPixels[] = {{10, 1}, {11, 2}, {12, 1}, {10, 2}, {11, 3}, {12, 2}};
  Display& display = game.display;
  for (const Box& box : kBoxes) {
    display.FillBox(
        static_cast<std::int16_t>(x + box.from.dx), static_cast<std::int16_t>(y + box.from.dy),
        static_cast<std::int16_t>(x + box.to.dx), static_cast<std::int16_t>(y + box.to.dy), colour);
  }
  for (const Offset& pixel : kPixels) {
    display.SetPixel(static_cast<std::int16_t>(x + pixel.dx),
                     static_cast<std::int16_t>(y + pixel.dy), colour);
  }
}

}  // namespace ormen
