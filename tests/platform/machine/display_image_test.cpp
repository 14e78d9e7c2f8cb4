// Image blocks: the planar layout of a captured rectangle, putting a block
// back with Copy and Xor, and the stops for blocks that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "tests/support/pixels.h"

namespace ormen {
namespace {

using testing::At;

using Words = std::vector<std::int16_t>;

// A 9x9 block whose rows are all `row` (four plane words).
Words NineByNine(std::array<std::int16_t, 4> row) {
  Words block = {9, 9};
  for (int r = 0; r < 9; ++r) block.insert(block.end(), row.begin(), row.end());
  return block;
}

// A pattern of all 16 colours that differs from pixel to pixel.
std::int16_t Pattern(int x, int y) {
  return static_cast<std::int16_t>((x * 7 + y * 3 + x / 5) % 16);
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { display.SetVideoMode(VideoMode::Mode640x480x16); }

  void Paint(int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x)
        display.SetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), Pattern(x, y));
  }

  ProgramResult RunQuietly(const std::function<void()>& body) {
    ::testing::internal::CaptureStderr();
    ProgramResult result = RunToEnd(display, body);
    told = ::testing::internal::GetCapturedStderr();
    return result;
  }

  HeadlessDisplay display;
  std::string told;
};

TEST_F(ImageTest, TheExampleRowGivesItsPixels) {
  display.PutImage(100, 50, NineByNine({20, 8, 0, 0}), PutAction::Copy);
  const int expected[9] = {0, 0, 0, 1, 2, 1, 0, 0, 0};
  for (int y = 50; y < 59; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(display, 100 + x, y), expected[x]) << x << "," << y;
}

TEST_F(ImageTest, TheNinthPixelIsTheTopBitOfTheSecondByte) {
  // -32575 is the bytes C1h 80h: pixels 0, 1, 7 and 8 of the plane.
  display.PutImage(0, 0, NineByNine({-32575, 0, -32575, 0}), PutAction::Copy);
  for (int x = 0; x < 9; ++x) {
    const bool set = x == 0 || x == 1 || x == 7 || x == 8;
    EXPECT_EQ(display.GetPixel(static_cast<std::int16_t>(x), 4), set ? 5 : 0) << x;
  }
  EXPECT_EQ(display.GetPixel(9, 4), 0);

  // Captured again, pixel 8 alone lands in bit 7 of each plane's second byte.
  display.ClearScreen();
  display.SetPixel(8, 0, 15);
  Words block(38, 0x5555);
  display.CaptureImage(0, 0, 8, 8, block);
  EXPECT_EQ(block[0], 9);
  EXPECT_EQ(block[1], 9);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(block[2 + plane], -32768) << plane;
  for (std::size_t i = 6; i < block.size(); ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST_F(ImageTest, CaptureWritesThePlanesOfEachRow) {
  // Row 0: pixel 0 colour 1, pixel 1 colour 2, pixel 2 colour 4, pixel 3 colour 8.
  for (int x = 0; x < 4; ++x)
    display.SetPixel(static_cast<std::int16_t>(10 + x), 20, static_cast<std::int16_t>(1 << x));
  display.SetPixel(10, 21, 15);
  Words block(8, -1);
  display.CaptureImage(13, 21, 10, 20, block);  // 4 x 2, corners in any order
  // Plane bytes 80h, 40h, 20h, 10h, then 80h in all four; the rest untouched.
  const auto all_planes = static_cast<std::int16_t>(0x8080);
  const Words expected = {4, 2, 0x4080, 0x1020, all_planes, all_planes, -1, -1};
  EXPECT_EQ(block, expected);
}

TEST_F(ImageTest, CaptureAndPutRoundTrip) {
  // The exit sequence's banner: 461 x 39 pixels into 4601 words.
  Paint(90, 28, 461, 39);
  Words banner(4601, 0x1234);
  display.CaptureImage(90, 28, 550, 66, banner);
  EXPECT_EQ(banner[0], 461);
  EXPECT_EQ(banner[1], 39);
  const std::size_t used = (4 + 39 * 4 * 58) / 2;
  EXPECT_EQ(banner[used], 0x1234);  // nothing past the block

  display.ClearScreen();
  display.PutImage(90, 200, banner, PutAction::Copy);
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 461; ++x)
      ASSERT_EQ(At(display, 90 + x, 200 + y), Pattern(90 + x, 28 + y)) << x << "," << y;
  EXPECT_EQ(display.GetPixel(89, 200), 0);
  EXPECT_EQ(display.GetPixel(551, 200), 0);
  EXPECT_EQ(display.GetPixel(90, 239), 0);
}

TEST_F(ImageTest, CopyReplacesAndXorMixes) {
  Paint(0, 0, 640, 480);
  const std::vector<std::uint8_t> before(display.FrameBuffer().begin(),
                                         display.FrameBuffer().end());
  const Words sprite = NineByNine({20, 8, -32575, 0x00FF});

  display.PutImage(200, 100, sprite, PutAction::Xor);
  HeadlessDisplay plain;
  plain.SetVideoMode(VideoMode::Mode640x480x16);
  plain.PutImage(0, 0, sprite, PutAction::Copy);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(At(display, 200 + x, 100 + y), Pattern(200 + x, 100 + y) ^ At(plain, x, y))
          << x << "," << y;

  // Xor twice at the same place leaves the screen as it was.
  display.PutImage(200, 100, sprite, PutAction::Xor);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), display.FrameBuffer().begin()));

  // Copy puts the block's own colours, whatever was there.
  display.PutImage(200, 100, sprite, PutAction::Copy);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(display, 200 + x, 100 + y), At(plain, x, y));
}

TEST(TitleModeImage, RoundTripKeepsTheFullColourIndex) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode320x200x256);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      display.SetPixel(static_cast<std::int16_t>(300 + x), static_cast<std::int16_t>(190 + y),
                       static_cast<std::int16_t>(100 + 10 * y + x));
  Words block(2 + (7 * 5 + 1) / 2);
  display.CaptureImage(300, 190, 306, 194, block);
  display.PutImage(0, 0, block, PutAction::Copy);
  display.PutImage(313, 195, block, PutAction::Xor);  // flush with the corner
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(At(display, x, y), 100 + 10 * y + x);
      EXPECT_EQ(At(display, 313 + x, 195 + y), 100 + 10 * y + x);
    }
  }
}

TEST_F(ImageTest, BlocksThatDoNotFitStopTheProgram) {
  const Words sprite = NineByNine({20, 8, 0, 0});
  struct Case {
    const char* what;
    std::function<void(Display&)> call;
  };
  const Case cases[] = {
      {"put past the right edge", [&](Display& d) { d.PutImage(632, 0, sprite, PutAction::Xor); }},
      {"put past the bottom", [&](Display& d) { d.PutImage(0, 472, sprite, PutAction::Copy); }},
      {"put left of the screen", [&](Display& d) { d.PutImage(-1, 0, sprite, PutAction::Copy); }},
      {"put above the screen", [&](Display& d) { d.PutImage(0, -1, sprite, PutAction::Copy); }},
      {"block shorter than its size",
       [&](Display& d) {
         d.PutImage(0, 0, std::span<const std::int16_t>(sprite).first(37), PutAction::Copy);
       }},
      {"capture larger than its buffer",
       [&](Display& d) {
         Words banner(4525);
         d.CaptureImage(90, 28, 550, 66, banner);
       }},
      {"capture off the screen",
       [&](Display& d) {
         Words big(100);
         d.CaptureImage(635, 0, 640, 3, big);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display.ClearScreen();
    const ProgramResult result = RunQuietly([&] { c.call(display); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.message, "Illegal function call");
    EXPECT_EQ(told, "ormen: Illegal function call\n");
  }

  // Exactly at the edges it fits.
  const ProgramResult fits = RunQuietly([&] {
    display.PutImage(631, 471, sprite, PutAction::Copy);
    Words banner(4526);
    display.CaptureImage(90, 28, 550, 66, banner);
  });
  EXPECT_EQ(fits.exit_status, 0);
  EXPECT_EQ(fits.message, "");
  EXPECT_EQ(display.GetPixel(634, 479), 1);
}

}  // namespace
}  // namespace ormen
