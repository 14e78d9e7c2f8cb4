// The window's cards laid out with the game's glyphs: the help card's lines
// (Swedish, the English beneath), set inside its frame within 640x480, and
// the small cards of one line in a corner.
#include "platform/window/overlay_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/display.h"

namespace ormen {
namespace {

// Whether the card's row band of line `index` holds exactly the glyphs of
// `text` in `ink` (from `note_from` on in the note's), centred, and nothing
// else.
bool LineDrawn(const OverlayCard& card, int index, const Text& text, std::uint8_t ink,
               int padding = kCardPadding, std::size_t note_from = Text::npos) {
  const int top = padding + index * kCardGlyphHeight;
  const int left = (card.place.width - static_cast<int>(text.size()) * kGlyphWidth) / 2;
  for (int row = 0; row < kCardGlyphHeight; ++row)
    for (int x = padding; x < card.place.width - padding; ++x) {
      const int column = x - left;
      bool lit = false;
      if (column >= 0 && column < static_cast<int>(text.size()) * kGlyphWidth) {
        const auto rows = GlyphRows(VideoMode::Mode640x480x16,
                                    static_cast<std::uint8_t>(text[column / kGlyphWidth]));
        lit = (rows[static_cast<std::size_t>(row)] & (0x80 >> (column % kGlyphWidth))) != 0;
      }
      const bool note = column >= 0 && static_cast<std::size_t>(column / kGlyphWidth) >= note_from;
      const std::uint8_t lit_ink = note ? std::uint8_t{kCardNote} : ink;
      if (card.At(x, top + row) != (lit ? lit_ink : std::uint8_t{kCardBackground})) return false;
    }
  return true;
}

// Whether `line` is a Swedish line of the card naming `swedish` with its
// English beneath naming `english`.
bool NamedInBoth(const std::vector<CardLine>& lines, std::size_t line, const std::string& swedish,
                 const std::string& english) {
  return line + 1 < lines.size() && !lines[line].note &&
         lines[line].text.find(Cp437(swedish)) != Text::npos && lines[line + 1].note &&
         lines[line + 1].text.find(Cp437(english)) != Text::npos;
}

TEST(OverlayCard, TheHelpIsInSwedishWithTheEnglishBeneathEachLine) {
  const std::vector<CardLine> lines = HelpLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(NamedInBoth(lines, 0, "Hjälp", "Help")) << "the card's heading";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(ToUtf8(lines[i].text));
    if (lines[i].text.empty()) {
      EXPECT_FALSE(lines[i].note) << "a blank line is no one's English";
    } else if (lines[i].note) {
      ASSERT_GT(i, 0u);
      EXPECT_FALSE(lines[i - 1].note) << "English stands beneath its Swedish line";
      EXPECT_FALSE(lines[i - 1].text.empty());
    } else {
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].note) << "the English beneath";
    }
  }
}

// Every key the player has (README's table of keys) is named on the card,
// in a Swedish line and in the English beneath it.
TEST(OverlayCard, TheHelpNamesEveryKeyInBothLanguages) {
  const std::vector<CardLine> lines = HelpLines();
  struct Key {
    const char* swedish;
    const char* english;
  };
  for (const Key& key :
       {Key{"Piltangenter", "Arrow keys"}, Key{"8 4 6 2", "8 4 6 2"}, Key{"Upp, Ned", "Up, Down"},
        Key{"s l a", "s l a"}, Key{"Tab", "Tab"}, Key{"Enter: paus", "Enter: pause"},
        Key{"Alt+Enter", "Alt+Enter"}, Key{"F2", "F2"}, Key{"Esc", "Esc"}, Key{"Alt+F4", "Alt+F4"},
        Key{"F1", "F1"}}) {
    SCOPED_TRACE(key.english);
    bool named = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
      named = named || NamedInBoth(lines, i, key.swedish, key.english);
    EXPECT_TRUE(named);
  }
}

TEST(OverlayCard, TheHelpCardFitsThePictureWithEachLineDrawn) {
  const std::vector<CardLine> lines = HelpLines();
  const OverlayCard card = HelpCard();
  EXPECT_GE(card.place.x, 0);
  EXPECT_GE(card.place.y, 0);
  EXPECT_LE(card.place.x + card.place.width, 640);
  EXPECT_LE(card.place.y + card.place.height, 480);
  EXPECT_EQ(card.place.height, static_cast<int>(lines.size()) * 16 + 2 * kCardPadding);
  EXPECT_EQ(card.pixels.size(), static_cast<std::size_t>(card.place.width * card.place.height));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(ToUtf8(lines[i].text));
    EXPECT_TRUE(
        LineDrawn(card, static_cast<int>(i), lines[i].text, lines[i].note ? kCardNote : kCardText));
  }
  // The frame all round.
  for (int x = 0; x < card.place.width; ++x) {
    EXPECT_EQ(card.At(x, 0), kCardFrame);
    EXPECT_EQ(card.At(x, card.place.height - 1), kCardFrame);
  }
  for (int y = 0; y < card.place.height; ++y) {
    EXPECT_EQ(card.At(0, y), kCardFrame);
    EXPECT_EQ(card.At(card.place.width - 1, y), kCardFrame);
  }
}

// Whether the card has its frame all round.
bool Framed(const OverlayCard& card) {
  for (int x = 0; x < card.place.width; ++x)
    if (card.At(x, 0) != kCardFrame || card.At(x, card.place.height - 1) != kCardFrame)
      return false;
  for (int y = 0; y < card.place.height; ++y)
    if (card.At(0, y) != kCardFrame || card.At(card.place.width - 1, y) != kCardFrame) return false;
  return true;
}

// The small cards: one line, the Swedish words, a middle dot (code page 437's
// 0xFA) and the English dimmer, in a framed box in its corner of the picture.
TEST(OverlayCard, TheSmallCardsSayTheirWordsInTheirCorners) {
  struct Case {
    OverlayCard card;
    const char* swedish;
    const char* english;
    bool right;
    bool bottom;
  };
  const Case cases[] = {
      {HelpHintCard(), "F1 Hjälp", "Help", true, true},
      {SoundCard(SoundState::On), "Ljud på", "Sound on", true, false},
      {SoundCard(SoundState::Off), "Ljud av", "Sound off", true, false},
      {SoundCard(SoundState::NoDevice), "Inget ljud", "No sound device", true, false},
      {ReplayCard(), "Repris", "Replay", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    const OverlayCard& card = c.card;
    const Text swedish = Cp437(c.swedish);
    const Text text = swedish + " \xFA " + Cp437(c.english);
    EXPECT_EQ(card.place.width,
              static_cast<int>(text.size()) * kGlyphWidth + 2 * kCornerCardPadding);
    EXPECT_EQ(card.place.height, kCardGlyphHeight + 2 * kCornerCardPadding);
    EXPECT_EQ(card.pixels.size(), static_cast<std::size_t>(card.place.width * card.place.height));
    EXPECT_EQ(card.place.x,
              c.right ? 640 - kCornerCardMargin - card.place.width : kCornerCardMargin);
    EXPECT_EQ(card.place.y,
              c.bottom ? 480 - kCornerCardMargin - card.place.height : kCornerCardMargin);
    EXPECT_TRUE(LineDrawn(card, 0, text, kCardText, kCornerCardPadding, swedish.size() + 1));
    EXPECT_TRUE(Framed(card));
  }
}

TEST(OverlayCard, DrawnAtTheWindowsScale) {
  const OverlayCard card = PauseCard();
  for (const PixelRect picture :
       {PixelRect{0, 0, 640, 480}, PixelRect{0, 0, 1280, 960}, PixelRect{240, 0, 1440, 1080}}) {
    SCOPED_TRACE(picture.width);
    const int window_width = picture.x * 2 + picture.width;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(window_width) * picture.height, 7);
    DrawCard(card, picture, {10, 11, 12, 13}, window.data(), window_width);
    const PixelRect out = CardWindowRect(card, picture);
    EXPECT_EQ(out.x, picture.x + card.place.x * picture.width / 640);
    EXPECT_EQ(out.width, card.place.width * picture.width / 640);
    // Each window pixel is its card pixel's colour; outside, untouched.
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < window_width; ++x) {
        const std::uint32_t got = window[static_cast<std::size_t>(y) * window_width + x];
        const bool inside =
            x >= out.x && x < out.x + out.width && y >= out.y && y < out.y + out.height;
        if (!inside) {
          ASSERT_EQ(got, 7u) << x << "," << y;
          continue;
        }
        // The card pixel under the window pixel's centre.
        const int card_x =
            static_cast<int>((x - picture.x + 0.5) * 640.0 / picture.width) - card.place.x;
        const int card_y =
            static_cast<int>((y - picture.y + 0.5) * 480.0 / picture.height) - card.place.y;
        ASSERT_EQ(got, 10u + card.At(card_x, card_y)) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace ormen
