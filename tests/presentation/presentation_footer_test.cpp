// The credits footer and its trademark glyph.
#include <gtest/gtest.h>

#include <string>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "presentation/footer.h"
#include "tests/support/pixels.h"

namespace ormen {
namespace {

using testing::At;

// The glyph as it should look: X set, blank left as it was.
constexpr const char* kGlyph[] = {
    "XXXXXX  XX   XX", "XXXXXX  XXX XXX", "  XX    XXXXXXX",
    "  XX    XX X XX", "  XX    XX   XX", "  XX    XX   XX",
};

struct FooterRun {
  ProgramResult result;
  long frames = 0;
  std::int16_t colour_after = 0;
  int cursor_row = 0;
  int cursor_column = 0;
  bool drawn_before_wait = false;  // the frame already showed some of the footer
};

// Draws the footer on the game screen over a background of colour 3 in the
// footer's rows, so that what it leaves alone can be told.
FooterRun DrawFooter(HeadlessDisplay& display, const Text& version) {
  FooterRun run;
  Game game(display);
  run.result = RunToEnd(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.FillBox(436, 416, 460, 431, 3);
    const long start = display.Frame();
    display.OnFrame([&run](HeadlessDisplay& d) {
      if (d.ScreenText(26, 1, 80) != std::string(80, ' ')) run.drawn_before_wait = true;
    });
    DrawCreditsFooter(game, version);
    run.frames = display.Frame() - start;
    run.colour_after = display.CurrentColour();
    run.cursor_row = display.CursorRow();
    run.cursor_column = display.CursorColumn();
  });
  return run;
}

TEST(CreditsFooterTest, RuleCreditsAddressAndVersion) {
  HeadlessDisplay display;
  const FooterRun run = DrawFooter(display, Cp437(std::string("2.01")));
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(run.result.message, "");
  EXPECT_EQ(run.frames, 1);
  EXPECT_FALSE(run.drawn_before_wait) << "the footer is drawn after the retrace";

  EXPECT_EQ(display.ScreenText(26, 1, 80), std::string(80, '-'));
  EXPECT_EQ(display.ScreenText(25, 1, 80), std::string(80, ' '));

  const Text credit = Cp437(kCreditLine);
  ASSERT_LT(credit.size(), 55u);
  const int first = kCreditLineLastColumn + 1 - static_cast<int>(credit.size());
  EXPECT_EQ(kCreditLineLastColumn, 55);
  EXPECT_EQ(display.ScreenText(27, first, static_cast<int>(credit.size())),
            std::string(kCreditLine));
  EXPECT_EQ(display.ScreenText(27, 1, first - 1),
            std::string(static_cast<std::size_t>(first - 1), ' '));
  EXPECT_NE(display.ScreenText(27, 55, 1), " ") << "the credit line ends at column 55";
  EXPECT_EQ(display.ScreenText(27, 65, 9), "Ver: 2.01");
  EXPECT_EQ(display.ScreenText(27, 74, 7), std::string(7, ' '));

  EXPECT_EQ(Cp437(kMakerAddress).size(), 22u);
  EXPECT_EQ(display.ScreenText(28, 30, 22), std::string(kMakerAddress));
  EXPECT_EQ(display.ScreenText(28, 1, 29), std::string(29, ' '));
  EXPECT_EQ(display.ScreenText(28, 52, 29), std::string(29, ' '));

  // Everything is drawn in colour 15; the text colour is left at 5 and the
  // cursor at the start of row 28.
  for (int y = 400; y < 448; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int colour = At(display, x, y);
      ASSERT_TRUE(colour == 0 || colour == 15 || colour == 3) << x << "," << y;
    }
  }
  EXPECT_EQ(run.colour_after, 5);
  EXPECT_EQ(run.cursor_row, 28);
  EXPECT_EQ(run.cursor_column, 1);
}

TEST(CreditsFooterTest, ALongerVersionContinuesAfterVer) {
  HeadlessDisplay display;
  DrawFooter(display, Cp437("10.2.3b"));
  EXPECT_EQ(display.ScreenText(27, 65, 12), "Ver: 10.2.3b");
}

// The glyph behind the credit line at (441, 418): its own pixels in colour 15,
// the background around and between them as it was.
TEST(CreditsFooterTest, TheGlyphFollowsTheCreditLine) {
  HeadlessDisplay display;
  DrawFooter(display, Cp437("2.01"));
  for (int dy = -2; dy < 8; ++dy) {
    for (int dx = 0; dx < 16; ++dx) {
      const int x = 441 + dx;
      const int y = 418 + dy;
      const bool set = dy >= 0 && dy < 6 && dx < 15 && kGlyph[dy][dx] == 'X';
      EXPECT_EQ(At(display, x, y), set ? 15 : 3) << x << "," << y;
    }
  }
  // Pixel column 440 between the credit line and the glyph stays free.
  for (int y = 416; y < 432; ++y) EXPECT_EQ(display.GetPixel(440, static_cast<std::int16_t>(y)), 3);
}

TEST(TrademarkGlyphTest, PaintsItsFigureAndNoBackground) {
  HeadlessDisplay display;
  Game game(display);
  const ProgramResult result = RunToEnd(display, [&] {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    // A background of two colours, so that a glyph painting its gaps in
    // either one would show.
    for (int y = 95; y < 110; ++y) {
      for (int x = 95; x < 120; ++x) {
        display.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                         static_cast<std::int16_t>((x + y) % 2 == 0 ? 0 : 9));
      }
    }
    DrawTrademarkGlyph(game, 100, 100, 6);
  });
  ASSERT_EQ(result.exit_status, 0);
  for (int y = 95; y < 110; ++y) {
    for (int x = 95; x < 120; ++x) {
      const int dx = x - 100;
      const int dy = y - 100;
      const bool set = dx >= 0 && dx < 15 && dy >= 0 && dy < 6 && kGlyph[dy][dx] == 'X';
      const int background = (x + y) % 2 == 0 ? 0 : 9;
      EXPECT_EQ(At(display, x, y), set ? 6 : background) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace ormen
