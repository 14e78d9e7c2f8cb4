// What the window shows over the game's picture, never in its frame buffer:
// the paused playback's "Paus", the wait for another game's save, the help
// card of F1, and the small cards in a corner (the hint of F1, sound on or
// off after F2, a replay being watched). A card is laid out
// in the 640x480 picture's pixels with the game's 8x16 glyphs and drawn over
// the picture wherever the window shows it, at its scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/language.h"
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

// A line of a card (code page 437); a note is drawn dimmer, and so is the
// line from `note_from` on.
struct CardLine {
  Text text;
  bool note = false;
  std::size_t note_from = std::string::npos;
};

inline constexpr int kCardPictureWidth = 640;
inline constexpr int kCardPictureHeight = 480;
inline constexpr int kCardGlyphHeight = 16;
// Between the frame and the text, in pixels.
inline constexpr int kCardPadding = 12;
// A corner card's, and between it and the picture's edges.
inline constexpr int kCornerCardPadding = 4;
inline constexpr int kCornerCardMargin = 6;

// The lines set in a framed box centred in the picture: each line a text row
// of 16 pixels, centred in the box's width.
OverlayCard LayCard(const std::vector<CardLine>& lines);

// Where a small card stands: in a corner of the picture, where the game's
// screens leave it dark (the title show's lower right, the play screen's
// top beside and above the banner).
enum class CardCorner : std::uint8_t { TopLeft, TopRight, BottomRight };
// One line set in a small framed box in a corner of the picture.
OverlayCard LayCornerCard(const CardLine& line, CardCorner corner);

// Each card is in one language, the window's (WindowedDisplay::SetLanguage).
// The help card's lines: its title, a blank line, a line for each key.
std::vector<CardLine> HelpLines(Language language = Language::kSwedish);
OverlayCard HelpCard(Language language = Language::kSwedish);
// "Paus" over a paused playback.
OverlayCard PauseCard(Language language = Language::kSwedish);
// Over a game whose save waits for another game's in the play directory.
OverlayCard SaveWaitCard(Language language = Language::kSwedish);
// "F1 Hjälp", in the lower right corner of a player's first title show.
OverlayCard HelpHintCard(Language language = Language::kSwedish);
// What F2 did: sound on, off, or on with no sound device to play on.
enum class SoundState : std::uint8_t { On, Off, NoDevice };
OverlayCard SoundCard(SoundState state, Language language = Language::kSwedish);
// "Repris", in the upper left corner of a replay being watched.
OverlayCard ReplayCard(Language language = Language::kSwedish);

class Display;

// The cards the game itself asks for (Display::ShowPause, ShowSaveWait),
// laid out once; Shown() is the one to draw now, or null.
struct GameCards {
  explicit GameCards(Language language = Language::kSwedish)
      : pause(PauseCard(language)), save_wait(SaveWaitCard(language)) {}
  OverlayCard pause;
  OverlayCard save_wait;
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
