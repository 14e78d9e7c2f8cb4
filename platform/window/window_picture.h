// What a window shows of the game, drawn into its canvas by any backend the
// same way: the Display's frame through its colour registers in the largest
// 4:3 area of the canvas, centred between bars of colour 0's colour (as a VGA
// shows its border: a fade darkens them too), scaled sharply at any size
// (platform/window/sharp_scaler.h), with the overlay card (the help, "Paus")
// over it. Each frame only what changed since the frame last shown is
// converted and scaled, and the canvas rectangles it drew are told for the
// backend to push to the screen; an unchanged frame costs a comparison and
// nothing else. The 320x200 mode fills the same 4:3 area; the text screen
// shows nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/machine/display.h"
#include "platform/machine/rgb.h"
#include "platform/window/canvas.h"
#include "platform/window/frame_diff.h"
#include "platform/window/overlay_card.h"
#include "platform/window/pixel_rect.h"
#include "platform/window/sharp_scaler.h"

namespace ormen {

// The canvas pixel of an 8-bit colour, opaque, in the canvas's own order of
// channels. Asked only when the picture's colours are made anew (the colour
// registers changed, or the whole canvas is drawn), never once a pixel.
using CanvasPixelOf =
    std::function<std::uint32_t(std::uint8_t red, std::uint8_t green, std::uint8_t blue)>;

// 0xAARRGGBB words: SDL's ARGB8888, as the renderer's texture has it.
constexpr std::uint32_t ArgbPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0xFF000000U | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// The bytes red, green, blue, alpha in memory, as a browser canvas's image
// data keeps them, on a machine of either byte order.
std::uint32_t RgbaBytesPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The largest whole k for which the picture drawn into a canvas 1/k the
// size (canvas_width / k x canvas_height / k), each of its pixels then shown
// as k x k, is pixel for pixel the picture drawn into the whole canvas: the
// frame of source_width x source_height and any overlay card at a whole scale
// in the smaller canvas, and the bars and the 4:3 area's place k times
// theirs. 1 where there is none (the sharp scaler blends where it is not at
// a whole scale, and such a picture made larger is not the same picture). A
// backend whose screen scales a canvas up by replication (a browser's
// compositor, image-rendering: pixelated) draws k * k times fewer pixels.
int WholeShrink(int source_width, int source_height, int canvas_width, int canvas_height);

class WindowPicture {
 public:
  explicit WindowPicture(CanvasPixelOf pixel_of);

  // Draws into the canvas what changed of the display's frame since the last
  // Present: the whole canvas after Invalidate(), a mode change, a change of
  // the canvas's size or of the overlay. The canvas rectangles drawn, to be
  // pushed to the screen (one of the whole canvas when it was all drawn);
  // none when nothing changed or the display shows its text screen. They
  // stay valid until the next Present.
  const std::vector<PixelRect>& Present(Display& display, const Canvas& canvas);
  // The canvas lost its contents: the next Present draws all of it.
  void Invalidate() { shown_.Invalidate(); }
  // A card shown over the picture from the next Present on (null: none);
  // it must outlive its use. The frame buffer is never drawn on.
  void SetOverlay(const OverlayCard* card) {
    if (card == overlay_) return;
    overlay_ = card;
    Invalidate();
  }
  const OverlayCard* Overlay() const { return overlay_; }

 private:
  // Makes anew the canvas colour of each register that changed since its
  // colour was made; of all of them, and the card's, when `whole` (the
  // canvas may keep its channels in another order now).
  void UpdateColours(const Display& display, bool whole);
  const SharpScaler& ScalerFor(const Display& display, PixelRect picture);
  void DrawWhole(const Display& display, const Canvas& canvas, PixelRect picture);
  void ScaleBoxes(const Display& display, const Canvas& canvas, PixelRect picture,
                  const std::vector<PixelRect>& boxes);
  void FillBars(const Canvas& canvas, PixelRect picture);
  // The overlay over the canvas; its canvas rectangle (empty without one).
  PixelRect DrawOverlay(const Canvas& canvas, PixelRect picture);

  CanvasPixelOf pixel_of_;
  ShownFrame shown_;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  std::array<Rgb, 256> registers_{};  // as they were when palette_ was made
  bool colours_made_ = false;
  OutputPalette palette_{};
  std::array<std::uint32_t, 4> card_colours_{};  // by CardPixel
  Rgb bars_colour_;                              // colour 0 when the bars were last drawn
  std::optional<SharpScaler> scaler_;
  std::vector<PixelRect> pushed_;
  const OverlayCard* overlay_ = nullptr;
};

}  // namespace ormen
