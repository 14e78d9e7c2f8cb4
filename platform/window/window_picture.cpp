/*
 * Brings a canvas up to date with the display and lists the rectangles drawn. Present asks
 * ShownFrame what changed, remakes the colours that differ, then either draws the whole canvas or
 * only the bars and the changed boxes. Colours come before any drawing because bars and scaler
 * both read the palette, and the card comes last because scaling writes over it. Each drawing step
 * adds its canvas rectangles to one shared list, which Present clears at its start and returns.
 */
#include "platform/window/window_picture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace ormen {

namespace {

// The pitch counts pixels, not bytes, and may exceed the width; what lies beyond the width in a
// row is left alone.
void Fill(const Canvas& canvas, std::uint32_t pixel) {
  for (int y = 0; y < canvas.height; ++y)
    std::fill_n(canvas.pixels + y * canvas.pitch, canvas.width, pixel);
}

}  // namespace

std::uint32_t RgbaBytesPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The first byte in memory is the lowest on a little-endian machine, so red goes lowest: 0x11,
  // 0x22, 0x33 makes 0xFF332211, stored as 11 22 33 FF.
  if constexpr (std::endian::native == std::endian::little)
    return 0xFF000000U | std::uint32_t{blue} << 16 | std::uint32_t{green} << 8 | red;
  else
    return std::uint32_t{red} << 24 | std::uint32_t{green} << 16 | std::uint32_t{blue} << 8 | 0xFF;
}

// Tries factors from the largest down, so the first that passes is the answer. For a 640x480
// source on 1280x960, k = 4 gives a 320x240 picture and fails, as 320 % 640 isn't 0; k = 2 gives
// 640x480, which suits the source, and the card's size must divide it as well. The source sizes
// are divisors here and must not be zero.
int WholeShrink(int source_width, int source_height, int canvas_width, int canvas_height) {
  const PixelRect whole = FitPicture(canvas_width, canvas_height);
  const auto whole_scale = [](int picture, int source) { return picture % source == 0; };
  for (int k = std::min(canvas_width, canvas_height); k >= 2; --k) {
    if (canvas_width % k != 0 || canvas_height % k != 0) continue;
    const PixelRect small = FitPicture(canvas_width / k, canvas_height / k);
    // Both fits are in whole pixels, so a small picture made k times larger can miss the full
    // one's place or size.
    if (small.x * k != whole.x || small.y * k != whole.y || small.width * k != whole.width ||
        small.height * k != whole.height)
      continue;
    if (whole_scale(small.width, source_width) && whole_scale(small.height, source_height) &&
        whole_scale(small.width, kCardPictureWidth) &&
        whole_scale(small.height, kCardPictureHeight))
      return k;
  }
  return 1;
}

WindowPicture::WindowPicture(CanvasPixelOf pixel_of) : pixel_of_(std::move(pixel_of)) {}

const std::vector<PixelRect>& WindowPicture::Present(Display& display, const Canvas& canvas) {
  pushed_.clear();
  // Leaves before ShownFrame is updated, so the text screen never counts as the frame last shown.
  if (display.CurrentMode() == VideoMode::TextScreen) return pushed_;
  // The stored size starts at 0x0, so the first canvas with any size is drawn whole.
  if (canvas.width != canvas_width_ || canvas.height != canvas_height_) {
    canvas_width_ = canvas.width;
    canvas_height_ = canvas.height;
    Invalidate();
  }
  const FrameChanges changes = shown_.Update(display);
  // The bars show colour 0 whether or not any pixel of the frame has it.
  const Rgb bars_colour = display.ReadColourRegister(0);
  const bool bars_changed = bars_colour != bars_colour_;
  if (changes.Unchanged() && !bars_changed) return pushed_;
  UpdateColours(display, changes.whole);
  bars_colour_ = bars_colour;
  const PixelRect picture = FitPicture(canvas.width, canvas.height);
  // Drawing everything covers bars, picture and card at once, so the partial steps below are
  // skipped.
  if (changes.whole) {
    DrawWhole(display, canvas, picture);
    return pushed_;
  }
  if (bars_changed) FillBars(canvas, picture);
  ScaleBoxes(display, canvas, picture, changes.boxes);
  // Nothing may have been drawn even now: on a 4:3 canvas there are no bars, so a new colour 0
  // that no changed box shows leaves the card intact.
  if (pushed_.empty()) return pushed_;
  // What changed under the card is covered by it again.
  if (const PixelRect card = DrawOverlay(canvas, picture); !card.Empty()) pushed_.push_back(card);
  return pushed_;
}

void WindowPicture::UpdateColours(const Display& display, bool whole) {
  // The stored registers hold no real colours before the first call, so comparing with them would
  // skip any that happen to match.
  const bool all = whole || !colours_made_;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = display.ReadColourRegister(i);
    Rgb& made = registers_[static_cast<std::size_t>(i)];
    if (!all && c == made) continue;
    made = c;
    palette_[static_cast<std::size_t>(i)] =
        pixel_of_(EightBitLevel(c.red), EightBitLevel(c.green), EightBitLevel(c.blue));
  }
  // The card's colours are fixed and depend only on the canvas's channel order, so a register
  // change alone doesn't remake them.
  if (!all) return;
  card_colours_ = {pixel_of_(0, 0, 96), pixel_of_(255, 255, 255), pixel_of_(255, 204, 0),
                   pixel_of_(170, 170, 204)};
  colours_made_ = true;
}

// Building a scaler works out its tables for one pair of sizes, so it is kept until either size
// changes; the reference holds only until then. The picture must not be empty, which both callers
// check first.
const SharpScaler& WindowPicture::ScalerFor(const Display& display, PixelRect picture) {
  if (!scaler_ || scaler_->SourceWidth() != display.Width() ||
      scaler_->SourceHeight() != display.Height() || scaler_->PictureWidth() != picture.width ||
      scaler_->PictureHeight() != picture.height)
    scaler_.emplace(display.Width(), display.Height(), picture.width, picture.height);
  return *scaler_;
}

void WindowPicture::DrawWhole(const Display& display, const Canvas& canvas, PixelRect picture) {
  Fill(canvas, palette_[0]);  // the bars
  if (!picture.Empty()) {
    const IndexedFrame frame{display.FrameBuffer(), display.Width(), display.Height()};
    ScalerFor(display, picture)
        .Scale(frame, palette_, {0, 0, display.Width(), display.Height()},
               canvas.pixels + picture.y * canvas.pitch + picture.x, canvas.pitch);
  }
  DrawOverlay(canvas, picture);
  pushed_.assign(1, PixelRect{0, 0, canvas.width, canvas.height});
}

PixelRect WindowPicture::DrawOverlay(const Canvas& canvas, PixelRect picture) {
  if (overlay_ == nullptr || picture.Empty()) return {};
  DrawCard(*overlay_, picture, card_colours_, canvas.pixels, static_cast<int>(canvas.pitch));
  return CardWindowRect(*overlay_, picture);
}

void WindowPicture::FillBars(const Canvas& canvas, PixelRect picture) {
  const int right = picture.x + picture.width;
  const int bottom = picture.y + picture.height;
  // Top and bottom bars take the full width and the side bars only the picture's height, so none
  // overlap. On 800x480 the picture is 640x480 at x = 80, leaving two side bars of 80x480, at x =
  // 0 and x = 720.
  const PixelRect bars[] = {{0, 0, canvas.width, picture.y},
                            {0, bottom, canvas.width, canvas.height - bottom},
                            {0, picture.y, picture.x, picture.height},
                            {right, picture.y, canvas.width - right, picture.height}};
  for (const PixelRect& bar : bars) {
    if (bar.Empty()) continue;
    for (int y = bar.y; y < bar.y + bar.height; ++y)
      std::fill_n(canvas.pixels + y * canvas.pitch + bar.x, bar.width, palette_[0]);
    pushed_.push_back(bar);
  }
}

void WindowPicture::ScaleBoxes(const Display& display, const Canvas& canvas, PixelRect picture,
                               const std::vector<PixelRect>& boxes) {
  if (picture.Empty() || boxes.empty()) return;
  const SharpScaler& scaler = ScalerFor(display, picture);
  const IndexedFrame frame{display.FrameBuffer(), display.Width(), display.Height()};
  for (const PixelRect& box : boxes) {
    // The box is in source pixels, but the rectangle returned counts from the picture's top left,
    // hence the shift by picture.x and picture.y before it is listed.
    const PixelRect out = scaler.Scale(
        frame, palette_, box, canvas.pixels + picture.y * canvas.pitch + picture.x, canvas.pitch);
    if (!out.Empty())
      pushed_.push_back(PixelRect{picture.x + out.x, picture.y + out.y, out.width, out.height});
  }
}

}  // namespace ormen
