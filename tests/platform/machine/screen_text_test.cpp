// Reading text back from any Display's screen: every glyph of both modes,
// printed words, empty and unknown cells, cells off the screen, and the text
// screen before the first mode.
#include "platform/machine/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/headless/headless_display.h"
#include "platform/machine/display.h"

namespace ormen {
namespace {

constexpr VideoMode kGraphicsModes[] = {VideoMode::Mode640x480x16, VideoMode::Mode320x200x256};

// The glyph of `code` set pixel by pixel into the cell at (row, column), so
// that nothing of the printing code (control characters, the cursor) is in
// the way.
void DrawGlyph(Display& display, int row, int column, std::uint8_t code, std::int16_t colour) {
  const VideoMode mode = display.CurrentMode();
  const auto rows = GlyphRows(mode, code);
  for (int r = 0; r < GlyphHeight(mode); ++r) {
    for (int c = 0; c < kGlyphWidth; ++c) {
      if ((rows[static_cast<std::size_t>(r)] & (0x80 >> c)) == 0) continue;
      display.SetPixel(static_cast<std::int16_t>(kGlyphWidth * (column - 1) + c),
                       static_cast<std::int16_t>(GlyphHeight(mode) * (row - 1) + r), colour);
    }
  }
}

bool SameGlyph(VideoMode mode, std::uint8_t a, std::uint8_t b) {
  const auto rows_a = GlyphRows(mode, a);
  const auto rows_b = GlyphRows(mode, b);
  return std::equal(rows_a.begin(), rows_a.end(), rows_b.begin(), rows_b.end());
}

bool BlankGlyph(VideoMode mode, std::uint8_t code) {
  for (const std::uint8_t row : GlyphRows(mode, code))
    if (row != 0) return false;
  return true;
}

// The place of a code in the reading's order of preference: printable ASCII,
// the upper half, the control pictures, 127.
int PreferenceRank(std::uint8_t code) {
  if (code >= 32 && code <= 126) return code - 32;
  if (code >= 128) return 95 + code - 128;
  if (code >= 1 && code <= 31) return 223 + code - 1;
  return 254;
}

TEST(ScreenText, EveryGlyphReadsAsItsFirstCodeInPreference) {
  for (const VideoMode mode : kGraphicsModes) {
    HeadlessDisplay headless;
    Display& display = headless;
    display.SetVideoMode(mode);
    int read_as_itself = 0;
    for (int code = 1; code <= 255; ++code) {
      const auto printed = static_cast<std::uint8_t>(code);
      display.ClearScreen();
      DrawGlyph(display, 3, 7, printed, mode == VideoMode::Mode640x480x16 ? 11 : 201);
      const std::uint8_t read = ScreenCharacter(display, 3, 7);
      if (BlankGlyph(mode, printed)) {
        EXPECT_EQ(read, ' ') << code;
        continue;
      }
      EXPECT_TRUE(SameGlyph(mode, read, printed)) << code << " read as " << int{read};
      for (int earlier = 1; earlier <= 255; ++earlier) {
        const auto other = static_cast<std::uint8_t>(earlier);
        if (PreferenceRank(other) < PreferenceRank(read)) {
          EXPECT_FALSE(SameGlyph(mode, other, printed)) << code << " also looks like " << earlier;
        }
      }
      read_as_itself += read == printed;
      if (code >= 33 && code <= 126) {
        EXPECT_EQ(read, printed) << code;
      }
    }
    // Most of the 255 glyphs are told apart.
    EXPECT_GT(read_as_itself, 200);
  }
}

TEST(ScreenText, PrintedWordsReadBackInBothModes) {
  struct Case {
    int row;
    int column;
    std::int16_t colour;
    std::string text;
  };
  const Case cases[] = {
      {15, 15, 5, "Tryck på valfri tangent"},
      {16, 20, 14, "för att starta."},
      {23, 50, 1, "Poäng:   120"},
      {1, 1, 15, "ÅÄÖ åäö <>!? 0123456789"},
  };
  for (const VideoMode mode : kGraphicsModes) {
    for (const Case& c : cases) {
      HeadlessDisplay headless;
      Display& display = headless;
      display.SetVideoMode(mode);
      const int row = mode == VideoMode::Mode320x200x256 ? c.row % 25 + 1 : c.row;
      const int column = mode == VideoMode::Mode320x200x256 ? c.column % 10 + 1 : c.column;
      display.SetColour(c.colour);
      display.SetTextCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
      const Text bytes = Cp437(c.text);
      display.PrintText(bytes, false);
      const int length = static_cast<int>(bytes.size());
      EXPECT_EQ(ScreenText(display, row, column, length), c.text);
      EXPECT_EQ(ScreenTextCp437(display, row, column, length), bytes);
      // The cells on either side are empty.
      EXPECT_EQ(ScreenText(display, row, column - 1, 1), " ");
      EXPECT_EQ(ScreenText(display, row, column + length, 1), " ");
    }
  }
}

TEST(ScreenText, UnknownShapesAndCellsOffTheScreen) {
  HeadlessDisplay headless;
  Display& display = headless;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetTextCursor(5, 10);
  display.PrintText("ok", false);
  display.SetPixel(112, 70, 2);  // one stray pixel in column 15
  DrawGlyph(display, 5, 17, 'A', 3);
  display.SetPixel(128 + 7, 64 + 15, 3);  // 'A' with a pixel more in its corner
  EXPECT_EQ(ScreenText(display, 5, 9, 10), " ok   ? ? ");
  struct Cell {
    int row;
    int column;
  };
  // The last cells of 640x480 are row 30 and column 80; nothing is read past them.
  display.FillBox(0, 0, 639, 479, 7);
  for (const Cell cell : {Cell{0, 1}, Cell{1, 0}, Cell{31, 1}, Cell{1, 81}, Cell{-3, -3}})
    EXPECT_EQ(ScreenCharacter(display, cell.row, cell.column), ' ')
        << cell.row << "," << cell.column;
  EXPECT_EQ(ScreenCharacter(display, 30, 80), 219);  // a filled cell is the full block
  display.SetVideoMode(VideoMode::Mode320x200x256);
  display.FillBox(0, 0, 319, 199, 90);
  EXPECT_EQ(ScreenCharacter(display, 25, 40), 219);
  EXPECT_EQ(ScreenCharacter(display, 26, 1), ' ');
  EXPECT_EQ(ScreenCharacter(display, 1, 41), ' ');
}

TEST(ScreenText, TheTextScreenGivesWhatWasPrintedThere) {
  HeadlessDisplay headless;
  Display& display = headless;
  display.ClearScreen();
  display.SetTextCursor(2, 1);
  display.PrintText(Cp437("palette.pal saknas"));
  display.SetTextCursor(25, 75);
  display.PrintText("slut", false);
  EXPECT_EQ(ScreenText(display, 2, 1, 18), "palette.pal saknas");
  EXPECT_EQ(ScreenText(display, 2, 17, 5), "as   ");
  EXPECT_EQ(ScreenText(display, 25, 74, 8), " slut   ");  // the last past column 80
  EXPECT_EQ(ScreenText(display, 26, 1, 3), "   ");
  EXPECT_EQ(ScreenTextCp437(display, 1, 1, 2), "  ");
}

}  // namespace
}  // namespace ormen
