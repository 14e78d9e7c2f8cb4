// What the window has to show again: the display's frame compared with the
// one it last showed. A pixel counts as changed when its colour index differs
// or when the colour register of its index does (a fade or the title's colour
// show changes every pixel of the registers it touches and nothing else). The
// changed pixels come as a few boxes, one for each band of changed rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/display.h"
#include "platform/window/pixel_rect.h"

namespace ormen {

struct FrameChanges {
  bool whole = false;            // show everything: first frame, mode change, Invalidate()
  std::vector<PixelRect> boxes;  // otherwise the changed source pixels; none when unchanged
  bool Unchanged() const { return !whole && boxes.empty(); }
};

class ShownFrame {
 public:
  // Rows of changes this close together go into one box.
  static constexpr int kBandGap = 16;
  // At most this many boxes; the closest bands are merged beyond it.
  static constexpr int kMaxBoxes = 4;

  // Compares the display's frame, colour registers and mode with those last
  // shown, takes them as shown and tells what changed. Only the pixels drawn
  // on since the last Update are compared (all of them when a colour register
  // changed); the display then forgets what was drawn.
  FrameChanges Update(Display& display);
  // The next Update reports the whole frame (the window lost its contents).
  void Invalidate() { valid_ = false; }

 private:
  // The changed columns of each row, first > last for an unchanged row.
  struct RowSpan {
    int first;
    int last;
  };
  void FindChangedRows(const Display& display, const std::array<bool, 256>& recoloured);
  std::vector<PixelRect> Bands() const;
  void Remember(const Display& display);
  // The colours row y of the copy shows, after its pixels changed.
  void TakeColours(int y);
  // Takes only the pixels of the boxes (all that changed) as shown.
  void RememberBoxes(const Display& display, const std::vector<PixelRect>& boxes);

  bool valid_ = false;
  VideoMode mode_ = VideoMode::TextScreen;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<Rgb, 256> registers_{};
  std::vector<RowSpan> rows_;
  // A set of colour indices, 64 a word.
  using ColourSet = std::array<std::uint64_t, 4>;
  std::vector<ColourSet> colours_;  // per row of the copy: the colours it shows
  std::vector<bool> redrawn_;       // per row: pixels of it changed this frame
};

}  // namespace ormen
