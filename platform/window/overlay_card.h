// What the window shows over the game's picture, never in its frame buffer:
// the paused playback's "Paus", the wait for another game's save and the
// help card of F1. A card is laid out
// in the 640x480 picture's pixels with the game's 8x16 glyphs and drawn over
// the picture wherever the window shows it, at its scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/text.h"
#include "platform/window/pixel_rect.h"

namespace ormen {

// The pixels of a card: each one of these (in a row of `width`).
enum CardPixel : std::uint8_t { kCardBackground = 0, kCardText = 1, kCardFrame = 2, kCardNote = 3 };

struct OverlayCard {
  PixelRect place;                   // in the 640x480 picture
  std::vector<std::uint8_t> pixels;  // CardPixel, place.width x place.height
  bool Empty() const { return place.Empty(); }
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(place.width) +
                  static_cast<std::size_t>(x)];
  }
};

// A line of a card (code page 437); a note is drawn dimmer (the English words).
struct CardLine {
  Text text;
  bool note = false;
};

inline constexpr int kCardPictureWidth = 640;
inline constexpr int kCardPictureHeight = 480;
inline constexpr int kCardGlyphHeight = 16;
// Between the frame and the text, in pixels.
inline constexpr int kCardPadding = 12;

// The lines set in a framed box centred in the picture: each line a text row
// of 16 pixels, centred in the box's width.
OverlayCard LayCard(const std::vector<CardLine>& lines);

// The help card's lines: each key's line in Swedish, its English beneath.
std::vector<CardLine> HelpLines();
OverlayCard HelpCard();
// "Paus" over a paused playback.
OverlayCard PauseCard();
// Over a game whose save waits for another game's in the play directory.
OverlayCard SaveWaitCard();

class Display;

// The cards the game itself asks for (Display::ShowPause, ShowSaveWait),
// laid out once; Shown() is the one to draw now, or null.
struct GameCards {
  OverlayCard pause = PauseCard();
  OverlayCard save_wait = SaveWaitCard();
  const OverlayCard* Shown(const Display& display) const;
};

// The window's rectangle that the card covers when the picture is shown at
// `picture` (of the window).
PixelRect CardWindowRect(const OverlayCard& card, PixelRect picture);

// Draws the card over the canvas (`pixels`, `pitch` in pixels, the window's
// pixels from its top-left), the picture being shown at `picture`: each
// window pixel of CardWindowRect takes the colour of the card's pixel under
// it, `colours` by CardPixel.
void DrawCard(const OverlayCard& card, PixelRect picture,
              const std::array<std::uint32_t, 4>& colours, std::uint32_t* pixels, int pitch);

}  // namespace ormen
