// The window's cards laid out with the game's glyphs, each in one language:
// the help card's lines, set inside its frame within 640x480, and
// the small cards of one line in a corner.
#include "platform/window/overlay_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "tests/support/languages.h"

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

// Whether a line of the card holds `words`.
bool Named(const std::vector<CardLine>& lines, const std::string& words) {
  for (const CardLine& line : lines)
    if (line.text.find(Cp437(words)) != Text::npos) return true;
  return false;
}

// Whether a line of the card holds a character that is no ASCII letter but
// one of Swedish's å, ä, ö, Å, Ä, Ö.
bool HasSwedishLetters(const std::vector<CardLine>& lines) {
  for (const CardLine& line : lines)
    if (line.text.find_first_of(Cp437("åäöÅÄÖ")) != Text::npos) return true;
  return false;
}

// The help card is in one language: its heading first, a blank line, then
// one line for each key, none of them dimmer, and no line of the other
// language's.
TEST(OverlayCard, TheHelpIsInOneLanguage) {
  struct Case {
    Language language;
    const char* heading;
    const char* other_language_words;
  };
  for (const Case& c :
       {Case{Language::kSwedish, "Hjälp", "Arrow keys"}, Case{English(), "Help", "Piltangenter"}}) {
    SCOPED_TRACE(c.heading);
    const std::vector<CardLine> lines = HelpLines(c.language);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, Cp437(c.heading));
    EXPECT_TRUE(lines[1].text.empty());
    for (const CardLine& line : lines) {
      EXPECT_FALSE(line.note) << ToUtf8(line.text);
      EXPECT_EQ(line.text.find(Cp437(" · ")), Text::npos) << "no second language after a dot";
    }
    EXPECT_FALSE(Named(lines, c.other_language_words));
    EXPECT_EQ(HasSwedishLetters(lines), c.language == Language::kSwedish);
  }
}

// Every key the player has (README's table of keys) is named on the card of
// each language, the menus' letters as that language's menu has them.
TEST(OverlayCard, TheHelpNamesEveryKeyInEachLanguage) {
  struct Key {
    const char* swedish;
    const char* english;
  };
  for (const Key& key :
       {Key{"Piltangenter", "Arrow keys"}, Key{"8 4 6 2", "8 4 6 2"}, Key{"Upp, Ned", "Up, Down"},
        Key{"s l a", "p l q"}, Key{"Tab", "Tab"}, Key{"Enter: paus", "Enter: pause"},
        Key{"Alt+Enter", "Alt+Enter"}, Key{"F2", "F2"}, Key{"Esc", "Esc"}, Key{"Alt+F4", "Alt+F4"},
        Key{"F1", "F1"}}) {
    SCOPED_TRACE(key.english);
    EXPECT_TRUE(Named(HelpLines(Language::kSwedish), key.swedish));
    EXPECT_TRUE(Named(HelpLines(English()), key.english));
  }
}

TEST(OverlayCard, TheHelpCardFitsThePictureWithEachLineDrawn) {
  for (const Language language : {Language::kSwedish, English()}) {
    SCOPED_TRACE(std::string(LanguageCode(language)));
    const std::vector<CardLine> lines = HelpLines(language);
    const OverlayCard card = HelpCard(language);
    EXPECT_GE(card.place.x, 0);
    EXPECT_GE(card.place.y, 0);
    EXPECT_LE(card.place.x + card.place.width, 640);
    EXPECT_LE(card.place.y + card.place.height, 480);
    EXPECT_EQ(card.place.height, static_cast<int>(lines.size()) * 16 + 2 * kCardPadding);
    EXPECT_EQ(card.pixels.size(), static_cast<std::size_t>(card.place.width * card.place.height));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(ToUtf8(lines[i].text));
      EXPECT_TRUE(LineDrawn(card, static_cast<int>(i), lines[i].text,
                            lines[i].note ? kCardNote : kCardText));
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

// The small cards: one line in the card's language, in a framed box in its
// corner of the picture.
TEST(OverlayCard, TheSmallCardsSayTheirWordsInTheirCorners) {
  struct Case {
    OverlayCard card;
    const char* words;
    bool right;
    bool bottom;
  };
  const Language sv = Language::kSwedish;
  const Language en = English();
  const Case cases[] = {
      {HelpHintCard(sv), "F1 Hjälp", true, true},
      {SoundCard(SoundState::On, sv), "Ljud på", true, false},
      {SoundCard(SoundState::Off, sv), "Ljud av", true, false},
      {SoundCard(SoundState::NoDevice, sv), "Inget ljud", true, false},
      {ReplayCard(sv), "Repris", false, false},
      {HelpHintCard(en), "F1 Help", true, true},
      {SoundCard(SoundState::On, en), "Sound on", true, false},
      {SoundCard(SoundState::Off, en), "Sound off", true, false},
      {SoundCard(SoundState::NoDevice, en), "No sound device", true, false},
      {ReplayCard(en), "Replay", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const OverlayCard& card = c.card;
    const Text text = Cp437(c.words);
    EXPECT_EQ(card.place.width,
              static_cast<int>(text.size()) * kGlyphWidth + 2 * kCornerCardPadding);
    EXPECT_EQ(card.place.height, kCardGlyphHeight + 2 * kCornerCardPadding);
    EXPECT_EQ(card.pixels.size(), static_cast<std::size_t>(card.place.width * card.place.height));
    EXPECT_EQ(card.place.x,
              c.right ? 640 - kCornerCardMargin - card.place.width : kCornerCardMargin);
    EXPECT_EQ(card.place.y,
              c.bottom ? 480 - kCornerCardMargin - card.place.height : kCornerCardMargin);
    EXPECT_TRUE(LineDrawn(card, 0, text, kCardText, kCornerCardPadding));
    EXPECT_TRUE(Framed(card));
  }
}

// The game's cards in each language: the pause and the save's wait.
TEST(OverlayCard, TheGamesCardsSayTheirWords) {
  struct Case {
    OverlayCard card;
    const char* words;
  };
  const Case cases[] = {
      {PauseCard(Language::kSwedish), "Paus"},
      {PauseCard(English()), "Paused"},
      {SaveWaitCard(Language::kSwedish), "Väntar medan ett annat spel sparar"},
      {SaveWaitCard(English()), "Waiting while another game saves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(c.card.place.height, kCardGlyphHeight + 2 * kCardPadding);
    EXPECT_TRUE(LineDrawn(c.card, 0, Cp437(c.words), kCardText));
    EXPECT_TRUE(Framed(c.card));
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
