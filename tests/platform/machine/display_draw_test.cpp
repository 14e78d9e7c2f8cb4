// Drawing on the Display: boxes, outlines, lines and pixels with their
// colours and clipping, and the colour registers behind the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/headless/headless_display.h"
#include "tests/support/pixels.h"

namespace ormen {
namespace {

using testing::At;

// How many pixels of the screen have `colour`.
long CountColour(const Display& display, std::uint8_t colour) {
  long count = 0;
  // Compares the stored colour numbers, so the contents of the colour registers play no part.
  for (std::uint8_t pixel : display.FrameBuffer()) count += pixel == colour ? 1 : 0;
  return count;
}

// Whether exactly the pixels of the box (corners included) have `colour`
// and every other pixel is 0.
void ExpectOnlyBox(const Display& display, int left, int top, int right, int bottom,
                   std::uint8_t colour) {
  for (int y = 0; y < display.Height(); ++y) {
    for (int x = 0; x < display.Width(); ++x) {
      // Expects sorted corners: with left above right or top above bottom no pixel is inside, and
      // an empty screen would pass.
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      const int expected = inside ? colour : 0;
      if (At(display, x, y) != expected) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << At(display, x, y)
                      << ", expected " << expected;
        // Stops at the first wrong pixel; a misplaced box could otherwise report thousands.
        return;
      }
    }
  }
}

// gtest builds a new fixture for each test, so each starts with its own display, freshly switched
// to 640x480.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { display.SetVideoMode(VideoMode::Mode640x480x16); }
  HeadlessDisplay display;
};

// Also serves as a list of single points, with x2 and y2 left at 0.
struct Corners {
  std::int16_t x1, y1, x2, y2;
};

TEST_F(DrawTest, FillBoxTakesItsCornersInAnyOrder) {
  const Corners orders[] = {
      {601, 304, 604, 121}, {604, 121, 601, 304}, {601, 121, 604, 304}, {604, 304, 601, 121}};
  for (const Corners& c : orders) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    // Without clearing, the box of the round before would hide one that was not drawn.
    display.ClearScreen();
    display.FillBox(c.x1, c.y1, c.x2, c.y2, 5);
    ExpectOnlyBox(display, 601, 121, 604, 304, 5);
  }
}

TEST_F(DrawTest, FillBoxIsClippedAtTheScreenEdge) {
  // Column 640 is one past the last, 639; the part on the screen must be drawn all the same.
  display.FillBox(0, 320, 640, 479, 9);
  ExpectOnlyBox(display, 0, 320, 639, 479, 9);

  display.ClearScreen();
  display.FillBox(-30000, -5, 10, 2, 3);
  ExpectOnlyBox(display, 0, 0, 10, 2, 3);

  display.ClearScreen();
  // Two boxes wholly outside, right and left of the screen. Clamping their corners to the edge
  // would wrongly leave a column of pixels there.
  display.FillBox(640, 0, 700, 479, 3);
  display.FillBox(-10, -10, -1, 479, 3);
  EXPECT_EQ(CountColour(display, 3), 0);
}

TEST_F(DrawTest, ColourMinusOneIsTheCurrentColour) {
  display.SetColour(9);
  display.FillBox(10, 10, 12, 12, -1);
  EXPECT_EQ(display.GetPixel(11, 11), 9);
  display.SetColour(4);
  display.DrawBoxOutline(20, 20, 24, 24, -1);
  EXPECT_EQ(display.GetPixel(20, 24), 4);
  display.SetColour(11);
  display.DrawLine(30, 30, 40, 30, -1);
  EXPECT_EQ(display.GetPixel(35, 30), 11);
  // The counts follow from corners and ends being included: the box has 3 * 3 = 9 pixels, the
  // outline of 5 by 5 has 4 * 5 - 4 = 16, and the line from 30 to 40 has 11.
  EXPECT_EQ(CountColour(display, 9), 9);
  EXPECT_EQ(CountColour(display, 4), 16);
  EXPECT_EQ(CountColour(display, 11), 11);
}

TEST_F(DrawTest, BoxOutlineDrawsOnlyTheFourSides) {
  // The filled ground shows whether the outline touches the inside: those pixels must keep colour
  // 2. The outline gets its corners in reverse order.
  display.FillBox(100, 100, 110, 105, 2);
  display.DrawBoxOutline(110, 105, 100, 100, 7);
  for (int y = 100; y <= 105; ++y) {
    for (int x = 100; x <= 110; ++x) {
      const bool side = x == 100 || x == 110 || y == 100 || y == 105;
      EXPECT_EQ(At(display, x, y), side ? 7 : 2) << x << "," << y;
    }
  }
  // Top and bottom have 11 pixels each; left and right add the 4 rows between them, 30 in all.
  EXPECT_EQ(CountColour(display, 7), 2 * 11 + 2 * 4);
}

TEST_F(DrawTest, LinesIncludeBothEndsAndAreClipped) {
  // The exit sequence draws full-width lines that end one pixel past the edge.
  display.DrawLine(0, 220, 640, 220, 15);
  // 640 pixels, not 641: the one at column 640 is dropped and must not turn up at the start of the
  // next row.
  EXPECT_EQ(CountColour(display, 15), 640);
  EXPECT_EQ(display.GetPixel(639, 220), 15);

  display.ClearScreen();
  display.DrawLine(10, 10, 20, 15, 6);
  EXPECT_EQ(display.GetPixel(10, 10), 6);
  EXPECT_EQ(display.GetPixel(20, 15), 6);
  EXPECT_EQ(CountColour(display, 6), 11);  // one pixel a column along the longer axis

  display.ClearScreen();
  // The same line from its other end. Both ends and the number of pixels must agree; the pixels
  // between are not compared.
  display.DrawLine(20, 15, 10, 10, 6);
  EXPECT_EQ(display.GetPixel(10, 10), 6);
  EXPECT_EQ(display.GetPixel(20, 15), 6);
  EXPECT_EQ(CountColour(display, 6), 11);

  display.ClearScreen();
  // Of the 11 points on this diagonal, the 5 with negative coordinates fall away.
  display.DrawLine(-5, -5, 5, 5, 6);
  EXPECT_EQ(CountColour(display, 6), 6);  // (0,0) to (5,5)
  EXPECT_EQ(display.GetPixel(0, 0), 6);
}

TEST_F(DrawTest, PixelsOffTheScreenAreNotDrawnAndReadAsMinusOne) {
  display.SetPixel(640, 200, 15);
  display.SetPixel(-1, 0, 15);
  display.SetPixel(0, 480, 15);
  EXPECT_EQ(CountColour(display, 15), 0);

  // One point just past each edge, then the ends of the 16-bit range. The range has to be checked
  // before a position in the frame buffer is worked out, since (640, 10) would otherwise name a
  // pixel of the next row.
  const Corners outside[] = {
      {640, 10, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 480, 0, 0}, {-32768, 32767, 0, 0}};
  for (const Corners& c : outside)
    EXPECT_EQ(display.GetPixel(c.x1, c.y1), -1) << c.x1 << "," << c.y1;

  display.SetPixel(639, 479, 12);
  EXPECT_EQ(display.GetPixel(639, 479), 12);
  display.ResetPixel(639, 479);
  EXPECT_EQ(display.GetPixel(639, 479), 0);
  display.ResetPixel(640, 479);  // harmless
}

struct PixelColourCase {
  VideoMode mode;
  std::int16_t colour;
  std::int16_t stored;
};

TEST(PixelColour, SetPixelStoresTheColourAsTheModeAllows) {
  // The low byte is taken first and then, in the 16-colour mode, held to 15 at most: 0x105 gives
  // 5, but 16 and 255 give 15. -1 has the low byte 255, so it is stored as 15 in one mode and as
  // 255 in the other.
  const PixelColourCase cases[] = {
      {VideoMode::Mode640x480x16, 0, 0},      {VideoMode::Mode640x480x16, 15, 15},
      {VideoMode::Mode640x480x16, 16, 15},    {VideoMode::Mode640x480x16, 255, 15},
      {VideoMode::Mode640x480x16, 0x105, 5},  {VideoMode::Mode640x480x16, 0x100, 0},
      {VideoMode::Mode640x480x16, -1, 15},    {VideoMode::Mode320x200x256, 200, 200},
      {VideoMode::Mode320x200x256, 0x107, 7}, {VideoMode::Mode320x200x256, -1, 255},
  };
  for (const PixelColourCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "colour " << c.colour);
    HeadlessDisplay display;
    display.SetVideoMode(c.mode);
    // Colour 3 is current so that the -1 cases show a difference: for SetPixel, -1 does not mean
    // the current colour as it does for FillBox.
    display.SetColour(3);
    display.SetPixel(5, 6, c.colour);
    EXPECT_EQ(display.GetPixel(5, 6), c.stored);
  }
}

TEST(VideoMode, ASwitchResetsScreenRegistersColourAndCursor) {
  HeadlessDisplay display;
  EXPECT_EQ(display.CurrentMode(), VideoMode::TextScreen);
  for (VideoMode mode :
       {VideoMode::Mode640x480x16, VideoMode::Mode320x200x256, VideoMode::Mode640x480x16}) {
    // Register, pixels and colour are changed before each switch, so the checks see a reset and
    // not values that were never touched. The first round does this on the text screen.
    display.WriteColourRegister(6, 1, 2, 3);
    display.FillBox(0, 0, 10, 10, 9);
    display.SetColour(2);
    display.SetVideoMode(mode);
    EXPECT_EQ(display.ReadColourRegister(6), (Rgb{42, 21, 0}));
    EXPECT_EQ(display.CurrentColour(), 15);
    EXPECT_EQ(display.CursorRow(), 1);
    EXPECT_EQ(display.CursorColumn(), 1);
    // As many pixels of 0 as the buffer holds: the whole screen is cleared.
    EXPECT_EQ(CountColour(display, 0), static_cast<long>(display.FrameBuffer().size()));
  }
  EXPECT_EQ(display.Width(), 640);
  EXPECT_EQ(display.Height(), 480);
  display.SetVideoMode(VideoMode::Mode320x200x256);
  EXPECT_EQ(display.Width(), 320);
  EXPECT_EQ(display.Height(), 200);
  EXPECT_EQ(display.FrameBuffer().size(), 320U * 200U);
}

TEST(ColourRegisters, SixteenColourModeDefaults) {
  // Bits 0, 1 and 2 of the number put 42 into blue, green and red, and bit 3 adds 21 to all three.
  // Register 6 is the exception: its green is 21 where the pattern would give 42.
  const Rgb expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(display.ReadColourRegister(i), expected[i]) << i;
}

TEST(ColourRegisters, TitleModeDefaults) {
  struct Entry {
    int index;
    Rgb colour;
  };
  // Samples from the parts of the table: 0 to 15 as in the 16-colour mode, greys from 16 to 31,
  // then hue circles of 24 registers from 32 to 247, and black from 248 on.
  const Entry entries[] = {
      {0, {0, 0, 0}},     {6, {42, 21, 0}},    {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {17, {5, 5, 5}},    {24, {28, 28, 28}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},
      {33, {16, 0, 63}},  {36, {63, 0, 63}},   {40, {63, 0, 0}},    {44, {63, 63, 0}},
      {48, {0, 63, 0}},   {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}},
      {64, {63, 31, 31}}, {80, {45, 45, 63}},  {103, {45, 49, 63}}, {104, {0, 0, 28}},
      {112, {28, 0, 0}},  {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
      {184, {16, 0, 0}},  {200, {8, 8, 16}},   {224, {11, 11, 16}}, {247, {11, 12, 16}},
      {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode320x200x256);
  for (const Entry& e : entries)
    EXPECT_EQ(display.ReadColourRegister(e.index), e.colour) << e.index;
  // Every register of the hue circles has its strongest component at the
  // top of its intensity.
  for (int i = 32; i < 248; ++i) {
    const Rgb c = display.ReadColourRegister(i);
    const int strongest = std::max({c.red, c.green, c.blue});
    // Three circles of 24 share an intensity, so it drops after 72 registers: 32 + 72 = 104 and
    // 104 + 72 = 176.
    const int top = i < 104 ? 63 : i < 176 ? 28 : 16;
    EXPECT_EQ(strongest, top) << i;
  }
}

TEST(ColourRegisters, WritesKeepTheLowSixBits) {
  struct Case {
    std::uint8_t written;
    std::uint8_t stored;
  };
  // The high bits are dropped, not clamped: 70 is 64 + 6 and gives 6, where clamping would give
  // 63.
  const Case cases[] = {{70, 6}, {63, 63}, {64, 0}, {255, 63}, {0, 0}, {128 + 42, 42}};
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (const Case& c : cases) {
    display.WriteColourRegister(10, c.written, 1, c.written);
    EXPECT_EQ(display.ReadColourRegister(10), (Rgb{c.stored, 1, c.stored})) << int{c.written};
  }
}

TEST(ColourRegisters, RenderingShowsEachPixelThroughItsRegisterAtOnce) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.SetPixel(3, 0, 5);
  display.SetPixel(639, 479, 15);
  // RenderArgb is not told a size, so the buffer must hold a full screen of the current mode.
  std::vector<std::uint32_t> argb(640 * 480);
  display.RenderArgb(argb.data());
  // Six bits become eight, with 0xFF as alpha in front: 42 gives 42 * 4 + 42 / 16 = 170, or AA,
  // and 63 gives 255.
  EXPECT_EQ(argb[3], 0xFFAA00AAU);  // 42, 0, 42
  EXPECT_EQ(argb[0], 0xFF000000U);
  EXPECT_EQ(argb.back(), 0xFFFFFFFFU);

  // A register write shows on every pixel of that colour without redrawing.
  display.WriteColourRegister(5, 63, 32, 1);
  display.RenderArgb(argb.data());
  // 63, 32 and 1 become FF, 82 and 04: 32 * 4 + 32 / 16 = 130, and 1 * 4 = 4.
  EXPECT_EQ(argb[3], 0xFFFF8204U);
  EXPECT_EQ(argb[4], 0xFF000000U);

  display.SetVideoMode(VideoMode::Mode320x200x256);
  display.SetPixel(319, 199, 200);
  display.WriteColourRegister(200, 21, 0, 63);
  std::vector<std::uint32_t> title(320 * 200);
  display.RenderArgb(title.data());
  // The last pixel of the smaller screen, with 21 turned into 55.
  EXPECT_EQ(title.back(), 0xFF5500FFU);
}

}  // namespace
}  // namespace ormen
