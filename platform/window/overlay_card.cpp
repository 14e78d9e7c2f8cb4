/*
 * Builds framed text boxes as arrays of CardPixel indices and paints them over the shown picture
 * at whatever scale it has. LayBox sizes and fills a box, LayCard and LayCornerCard place it in
 * the 640x480 picture, and the named card functions only choose the translated words. Real colours
 * come in only at DrawCard, so a card can be laid out once and drawn many times. DrawCard fills
 * exactly the rectangle CardWindowRect returns, so the two must stay in step.
 */
#include "platform/window/overlay_card.h"

#include <algorithm>

#include "platform/machine/display.h"
#include "platform/machine/translation.h"

namespace ormen {

namespace {

constexpr int kFrameWidth = 2;

// The card must already be sized for this line, since writes are not checked against its edges.
// LayBox makes it as wide as the longest line plus padding, which keeps left at the padding or
// more. Unset glyph bits leave the background as it is.
void PutLine(OverlayCard& card, const CardLine& line, int top) {
  const Text& text = line.text;
  const int width = static_cast<int>(text.size()) * kGlyphWidth;
  const int left = (card.place.width - width) / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // note_from defaults to npos, which no index reaches, so an ordinary line is kCardText
    // throughout.
    const std::uint8_t ink = line.note || i >= line.note_from ? kCardNote : kCardText;
    const std::span<const std::uint8_t> rows =
        GlyphRows(VideoMode::Mode640x480x16, static_cast<std::uint8_t>(text[i]));
    // The highest bit of a row is the glyph's leftmost pixel. The second bound stops early if a
    // glyph has fewer rows than the card's text line.
    for (int row = 0; row < kCardGlyphHeight && row < static_cast<int>(rows.size()); ++row)
      for (int bit = 0; bit < kGlyphWidth; ++bit)
        if ((rows[static_cast<std::size_t>(row)] & (0x80 >> bit)) != 0)
          card.pixels[static_cast<std::size_t>(top + row) * card.place.width + left +
                      static_cast<int>(i) * kGlyphWidth + bit] = ink;
  }
}

// The lines in a framed box `padding` wide inside, its place's size set.
OverlayCard LayBox(const std::vector<CardLine>& lines, int padding) {
  std::size_t longest = 0;
  for (const CardLine& line : lines) longest = std::max(longest, line.text.size());
  OverlayCard card;
  // A four-glyph line with a padding of 12 gives 4 * 8 + 24 = 56 wide and 16 + 24 = 40 high. With
  // no lines, only the padding is left.
  card.place.width = static_cast<int>(longest) * kGlyphWidth + 2 * padding;
  card.place.height = static_cast<int>(lines.size()) * kCardGlyphHeight + 2 * padding;
  card.pixels.assign(static_cast<std::size_t>(card.place.width) * card.place.height,
                     kCardBackground);
  // The frame is drawn inside the padding, so a padding has to stay larger than kFrameWidth or the
  // text would run into it.
  for (int y = 0; y < card.place.height; ++y)
    for (int x = 0; x < card.place.width; ++x)
      if (x < kFrameWidth || y < kFrameWidth || x >= card.place.width - kFrameWidth ||
          y >= card.place.height - kFrameWidth)
        card.pixels[static_cast<std::size_t>(y) * card.place.width + x] = kCardFrame;
  for (std::size_t i = 0; i < lines.size(); ++i)
    PutLine(card, lines[i], padding + static_cast<int>(i) * kCardGlyphHeight);
  return card;
}

// A card's one line of text in `language`.
CardLine Line(Language language, const char* swedish) { return {Translated(language, swedish)}; }

}  // namespace

// A line of up to 77 glyphs fits the picture, as 77 * 8 + 24 = 640; a longer one would make
// place.x negative.
OverlayCard LayCard(const std::vector<CardLine>& lines) {
  OverlayCard card = LayBox(lines, kCardPadding);
  card.place.x = (kCardPictureWidth - card.place.width) / 2;
  card.place.y = (kCardPictureHeight - card.place.height) / 2;
  return card;
}

OverlayCard LayCornerCard(const CardLine& line, CardCorner corner) {
  OverlayCard card = LayBox({line}, kCornerCardPadding);
  // TopLeft is the one left corner and BottomRight the one bottom corner, so a corner added to the
  // enum needs both tests looked at again.
  const bool right = corner != CardCorner::TopLeft;
  const bool bottom = corner == CardCorner::BottomRight;
  // An eight-glyph line makes a box 72 by 24, which in the lower right stands at x = 640 - 6 - 72
  // = 562 and y = 480 - 6 - 24 = 450.
  card.place.x =
      right ? kCardPictureWidth - kCornerCardMargin - card.place.width : kCornerCardMargin;
  card.place.y =
      bottom ? kCardPictureHeight - kCornerCardMargin - card.place.height : kCornerCardMargin;
  return card;
}

std::vector<CardLine> HelpLines(Language language) {
  const char* const lines[] = {
      Translatable("Hjälp"),
      "",
      Translatable("Piltangenter, numeriskt 8 4 6 2: styr ormen"),
      // TRANSLATORS: s l a are the main menu's letters (Spela, Level, Avsluta).
      Translatable("Menyerna: Upp, Ned och Enter, eller s l a"),
      Translatable("Namn: Tab hämtar de senaste namnen"),
      Translatable("Enter: paus, valfri tangent fortsätter"),
      Translatable("Alt+Enter: helskärm på och av"),
      Translatable("F2: ljud på och av"),
      Translatable("Esc: avslutar spelet, Alt+F4: lämnar genast"),
      Translatable("F1: den här hjälpen, valfri tangent stänger"),
  };
  std::vector<CardLine> card;
  // An entry with no characters skips the translation and becomes a blank row of full height.
  for (const char* line : lines)
    card.push_back(line[0] == '\0' ? CardLine{} : Line(language, line));
  return card;
}

OverlayCard HelpCard(Language language) { return LayCard(HelpLines(language)); }

OverlayCard PauseCard(Language language) { return LayCard({Line(language, Translatable("Paus"))}); }

OverlayCard SaveWaitCard(Language language) {
  return LayCard({Line(language, Translatable("Väntar medan ett annat spel sparar"))});
}

OverlayCard HelpHintCard(Language language) {
  return LayCornerCard(Line(language, Translatable("F1 Hjälp")), CardCorner::BottomRight);
}

OverlayCard SoundCard(SoundState state, Language language) {
  const char* const words = state == SoundState::On    ? Translatable("Ljud på")
                            : state == SoundState::Off ? Translatable("Ljud av")
                                                       : Translatable("Inget ljud");
  return LayCornerCard(Line(language, words), CardCorner::TopRight);
}

OverlayCard ReplayCard(Language language) {
  return LayCornerCard(Line(language, Translatable("Repris")), CardCorner::TopLeft);
}

// The pause card wins when both are asked for. The pointer leads into this object and is good only
// as long as it lives.
const OverlayCard* GameCards::Shown(const Display& display) const {
  if (display.PauseShown()) return &pause;
  if (display.SaveWaitShown()) return &save_wait;
  return nullptr;
}

PixelRect CardWindowRect(const OverlayCard& card, PixelRect picture) {
  // The window pixels whose centres fall in the card's columns and rows.
  const auto edge = [](int at, int picture_start, int picture_size, int source_size) {
    // Adding half the source size rounds to the nearest pixel: in a picture 960 wide, column 1
    // falls at 1.5 and becomes 2.
    return picture_start + (at * picture_size + source_size / 2) / source_size;
  };
  const int left = edge(card.place.x, picture.x, picture.width, kCardPictureWidth);
  // The far edge is scaled by itself, not as left plus a scaled width, so it is rounded once and
  // lands where the picture's own column does.
  const int right =
      edge(card.place.x + card.place.width, picture.x, picture.width, kCardPictureWidth);
  const int top = edge(card.place.y, picture.y, picture.height, kCardPictureHeight);
  const int bottom =
      edge(card.place.y + card.place.height, picture.y, picture.height, kCardPictureHeight);
  return {left, top, right - left, bottom - top};
}

void DrawCard(const OverlayCard& card, PixelRect picture,
              const std::array<std::uint32_t, 4>& colours, std::uint32_t* pixels, int pitch) {
  // An empty picture must stop here, as its width and height are divisors below.
  if (card.Empty() || picture.Empty()) return;
  const PixelRect out = CardWindowRect(card, picture);
  // Nothing is clipped to the canvas, so the card's rectangle has to lie within it.
  for (int y = out.y; y < out.y + out.height; ++y) {
    // The picture's row under the window row's centre.
    const long source_y = ((2L * (y - picture.y) + 1) * kCardPictureHeight) / (2L * picture.height);
    // The clamp keeps rounding at the card's edges from indexing outside its pixels.
    const int card_y =
        std::clamp(static_cast<int>(source_y) - card.place.y, 0, card.place.height - 1);
    std::uint32_t* row = pixels + static_cast<long>(y) * pitch;
    for (int x = out.x; x < out.x + out.width; ++x) {
      // Doubling keeps the half-pixel centre in whole numbers: in a picture 1280 wide starting at
      // 0, window columns 584 and 585 both give source column 292.
      const long source_x = ((2L * (x - picture.x) + 1) * kCardPictureWidth) / (2L * picture.width);
      const int card_x =
          std::clamp(static_cast<int>(source_x) - card.place.x, 0, card.place.width - 1);
      row[x] = colours[card.At(card_x, card_y)];
    }
  }
}

}  // namespace ormen
