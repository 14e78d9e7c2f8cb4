// Screenshots: written from a headless display and read back with libpng.
#include "platform/window/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_display.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

// Each test draws on a headless display, has the screen written as a PNG into the fixture's
// directory, and decodes that file with libpng. Chosen pixels are checked against fixed colours
// first, then the whole picture against the display's own rendering. The size assertions must come
// before any pixel lookup, since lookups do no bounds checking and an unreadable file yields an
// empty picture.
struct Picture {
  int width = 0;
  int height = 0;
  bool colour_without_alpha = false;
  std::vector<std::uint8_t> rgb;

  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The PNG file as 8-bit RGB, or a picture of width 0 when it cannot be read.
Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  // Must be taken before the format is overwritten below: until then it describes the file itself,
  // afterwards the layout asked of libpng.
  picture.colour_without_alpha = (image.format & PNG_FORMAT_FLAG_COLOR) != 0 &&
                                 (image.format & PNG_FORMAT_FLAG_ALPHA) == 0 &&
                                 (image.format & PNG_FORMAT_FLAG_COLORMAP) == 0;
  image.format = PNG_FORMAT_RGB;
  // The size follows from the format just set: 640x480 at three bytes a pixel is 921600 bytes.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Row stride 0 means tightly packed rows, which the index arithmetic in At relies on.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return picture;
  }
  // Filled in only after a complete read, so a file that breaks off halfway still reports width 0.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb = std::move(rgb);
  return picture;
}

Rgb FromArgb(std::uint32_t pixel) {
  // The casts keep the low eight bits, so the top byte is dropped: 0x00FF00FF becomes {255, 0,
  // 255}.
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

// Every pixel of the picture equals the display's own rendering.
void ExpectSameAsScreen(const Picture& picture, const Display& display) {
  // The picture must be at least as large as the display, so callers assert its size first.
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(display.Width() * display.Height()));
  display.RenderArgb(argb.data());
  // Counted so that a wrong picture gives one failure, not one for each pixel.
  int differing = 0;
  for (int y = 0; y < display.Height(); ++y)
    for (int x = 0; x < display.Width(); ++x)
      if (!(picture.At(x, y) == FromArgb(argb[static_cast<std::size_t>(y * display.Width() + x)])))
        ++differing;
  EXPECT_EQ(differing, 0);
}

class Screenshot : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }

  ormen::testing::PlayDir dir_{false};
  HeadlessDisplay display_;
};

TEST_F(Screenshot, PlayScreenIsWrittenThroughTheColourRegisters) {
  display_.SetVideoMode(VideoMode::Mode640x480x16);
  display_.FillBox(10, 20, 29, 39, 1);
  display_.FillBox(600, 400, 639, 479, 15);
  display_.SetPixel(320, 240, 2);
  // Registers changed after drawing: the picture shows the new colours.
  display_.WriteColourRegister(1, 63, 0, 63);
  // A register's 63 comes back as 255 in the picture.
  display_.WriteColourRegister(2, 0, 63, 0);

  ASSERT_TRUE(WriteScreenshotPng(display_, PathOf("play.png")));
  const Picture picture = ReadPng(PathOf("play.png"));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  EXPECT_TRUE(picture.colour_without_alpha);

  struct PixelCase {
    int x, y;
    Rgb colour;
  };
  const PixelCase cases[] = {
      {10, 20, {255, 0, 255}},                               // box corners, both included
      {29, 39, {255, 0, 255}}, {30, 39, {0, 0, 0}},          // just outside
      {0, 0, {0, 0, 0}},       {639, 479, {255, 255, 255}},  // bottom-right corner: colour 15
      {320, 240, {0, 255, 0}}, {321, 240, {0, 0, 0}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(picture.At(c.x, c.y), c.colour);
  }
  ExpectSameAsScreen(picture, display_);
}

TEST_F(Screenshot, TitleModeGivesA320By200Picture) {
  display_.SetVideoMode(VideoMode::Mode320x200x256);
  display_.FillBox(0, 0, 9, 9, 200);
  display_.WriteColourRegister(200, 63, 63, 0);
  // Colour 31 is not written here, so its grey comes from the mode's own palette; the checks below
  // ask only for equal channels above 200.
  display_.SetPixel(319, 199, 31);  // the top of the grey ramp

  ASSERT_TRUE(WriteScreenshotPng(display_, PathOf("title.png")));
  const Picture picture = ReadPng(PathOf("title.png"));
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);
  // The outer parentheses keep the macro from splitting the braced colour at its commas.
  EXPECT_EQ(picture.At(9, 9), (Rgb{255, 255, 0}));
  EXPECT_EQ(picture.At(10, 9), (Rgb{0, 0, 0}));
  const Rgb grey = picture.At(319, 199);
  EXPECT_EQ(grey.red, grey.green);
  EXPECT_EQ(grey.green, grey.blue);
  EXPECT_GT(grey.red, 200);
  ExpectSameAsScreen(picture, display_);
}

TEST_F(Screenshot, TextScreenHasNoPicture) {
  // No video mode is set first, so the display is still in its initial text screen.
  display_.PrintText(Cp437("Hej"));
  EXPECT_FALSE(WriteScreenshotPng(display_, PathOf("text.png")));
  EXPECT_FALSE(dir_.Exists("text.png"));
}

TEST_F(Screenshot, UnwritablePathFails) {
  // A graphics mode is needed so that the path, not a text screen, causes the failure.
  display_.SetVideoMode(VideoMode::Mode640x480x16);
  EXPECT_FALSE(WriteScreenshotPng(display_, PathOf("no-such-folder/shot.png")));
}

}  // namespace
}  // namespace ormen
