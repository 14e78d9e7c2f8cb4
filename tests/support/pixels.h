// Reading the screen back in the display tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/machine/display.h"

namespace ormen::testing {

// The colour of pixel (x, y), with the coordinates as plain ints.
inline int At(const Display& display, int x, int y) {
  return display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// The playfield's pixels (frame and interior, (45, 81) to (355, 381)) as
// the frame buffer holds them, row by row.
inline std::vector<std::uint8_t> PlayfieldPixels(const Display& display) {
  std::vector<std::uint8_t> pixels;
  const auto frame = display.FrameBuffer();
  for (int y = 81; y <= 381; ++y)
    for (int x = 45; x <= 355; ++x)
      pixels.push_back(frame[static_cast<std::size_t>(y * display.Width() + x)]);
  return pixels;
}

// A screen with single-pixel detail in `mode`: random pixels (from `seed`),
// a box around the screen, a word of text. For the tests of what a window
// shows of it.
inline void DrawBusyScreen(Display& display, VideoMode mode, unsigned seed) {
  display.SetVideoMode(mode);
  std::mt19937 random(seed);
  const int colours = mode == VideoMode::Mode640x480x16 ? 16 : 256;
  for (int i = 0; i < 4000; ++i)
    display.SetPixel(static_cast<std::int16_t>(random() % display.Width()),
                     static_cast<std::int16_t>(random() % display.Height()),
                     static_cast<std::int16_t>(random() % colours));
  display.DrawBoxOutline(0, 0, static_cast<std::int16_t>(display.Width() - 1),
                         static_cast<std::int16_t>(display.Height() - 1), 5);
  display.SetTextCursor(3, 3);
  display.PrintText("Spela");
}

}  // namespace ormen::testing
