// The 32-bit pixels a window shows, wherever they are kept: a window's
// surface, a renderer's texture, a browser canvas's image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ormen {

// The window's pixels at the window's real size, rows top first.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  std::ptrdiff_t pitch = 0;  // in pixels
  int width = 0;
  int height = 0;
};

}  // namespace ormen
