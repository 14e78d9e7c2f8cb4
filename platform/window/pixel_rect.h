// A rectangle of pixels: left, top, width, height (x to x + width - 1).
#pragma once

namespace ormen {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace ormen
