// The desktop icons that the build draws with ormen_icongen (dist/install.cmake):
// each size read back with libpng is the window's apple, pixel for pixel, with
// its transparent background kept; the tool refuses sizes it cannot draw.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/window_icon.h"
#include "tests/support/play_dir.h"

#ifndef ORMEN_ICON_DIR
#error "ORMEN_ICON_DIR (the hicolor folder of the build's icons) is set by dist/install.cmake"
#endif
#ifndef ORMEN_ICONGEN
#error "ORMEN_ICONGEN (the icon tool) is set by dist/install.cmake"
#endif

namespace ormen {
namespace {

// Reads PNG icons back through libpng and compares them with the pixels WindowIconArgb gives for
// the same size. The DistIcons tests look at the icons already in ORMEN_ICON_DIR, while the
// IconGen tests run the tool through the shell into a fresh PlayDir and judge it by its exit
// status and what it leaves on disk. A Picture's read turns true only after the whole image is
// decoded, so the tests assert it before they look at pixels.
struct Picture {
  bool read = false;
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  std::vector<std::uint32_t> argb;
};

// The PNG file as 0xAARRGGBB pixels, rows top first.
Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  // Asked before the next line overwrites the file's own format: after that the alpha flag would
  // be set for every file.
  picture.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_ARGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which the buffer's size and the loop below count
  // on.
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return picture;
  }
  picture.read = true;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // Built by shifts, so the result is the same on either byte order: bytes FF D0 20 20 give
  // 0xFFD02020.
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    picture.argb.push_back(static_cast<std::uint32_t>(bytes[i]) << 24 |
                           static_cast<std::uint32_t>(bytes[i + 1]) << 16 |
                           static_cast<std::uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3]);
  return picture;
}

std::string IconPath(int size) {
  return std::string(ORMEN_ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) +
         "/apps/ormen.png";
}

// The tool's exit status, or -1 when it did not exit by itself.
int RunIconGen(const std::string& arguments) {
  const int status =
      std::system(("'" + std::string(ORMEN_ICONGEN) + "' " + arguments + " 2>/dev/null").c_str());
  // std::system gives a wait status, not the exit code itself. A shell that cannot find the tool
  // exits with 127, which no test here expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DistIcons : public ::testing::TestWithParam<int> {};

TEST_P(DistIcons, IsTheAppleAtItsSizeWithAlpha) {
  const int size = GetParam();
  const Picture picture = ReadPng(IconPath(size));
  ASSERT_TRUE(picture.read) << IconPath(size);
  EXPECT_EQ(picture.width, size);
  EXPECT_EQ(picture.height, size);
  EXPECT_TRUE(picture.has_alpha);
  // The second argument is a scale, not a side: 48 pixels ask for the 16-pixel picture 3 times
  // enlarged.
  const std::vector<std::uint32_t> expected = WindowIconArgb(size / kWindowIconSize);
  ASSERT_EQ(picture.argb.size(), expected.size());
  // Counted rather than expected one by one, so a wrong 256x256 icon gives one failure, not up to
  // 65536.
  int differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += picture.argb[i] != expected[i];
  EXPECT_EQ(differing, 0) << "pixels unlike the apple at " << size << "x" << size;
}

TEST_P(DistIcons, CornersAreTransparentAndTheAppleIsOpaqueRed) {
  const int size = GetParam();
  const Picture picture = ReadPng(IconPath(size));
  ASSERT_TRUE(picture.read) << IconPath(size);
  ASSERT_EQ(picture.argb.size(), static_cast<std::size_t>(size) * size);
  const auto at = [&](int x, int y) {
    return picture.argb[static_cast<std::size_t>(y) * size + x];
  };
  EXPECT_EQ(at(0, 0) >> 24, 0u);
  EXPECT_EQ(at(size - 1, 0) >> 24, 0u);
  EXPECT_EQ(at(0, size - 1) >> 24, 0u);
  EXPECT_EQ(at(size - 1, size - 1) >> 24, 0u);
  // Row 9, column 6 of the 16x16 picture: the apple's body.
  const int unit = size / kWindowIconSize;
  // The middle of the enlarged pixel, away from its edges: at 48 the unit is 3 and the point (19,
  // 28), at 16 it is (6, 9) itself.
  EXPECT_EQ(at(6 * unit + unit / 2, 9 * unit + unit / 2), 0xFFD02020u);
}

INSTANTIATE_TEST_SUITE_P(EverySize, DistIcons, ::testing::Values(16, 32, 48, 64, 128, 256));

// Compares decoded pixels, not file bytes, so a different compression of the same picture would
// still pass.
TEST(IconGen, WritesTheSameFileAgain) {
  const testing::PlayDir dir(/*with_assets=*/false);
  const std::string path = dir.path().string() + "/icon.png";
  ASSERT_EQ(RunIconGen("48 '" + path + "'"), 0);
  const Picture again = ReadPng(path);
  const Picture built = ReadPng(IconPath(48));
  ASSERT_TRUE(again.read);
  ASSERT_TRUE(built.read);
  EXPECT_EQ(again.argb, built.argb);
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(IconGen, RefusesSizesThatAreNotWholeMultiples) {
  const testing::PlayDir dir(/*with_assets=*/false);
  // 1040 is 65 times 16, so it is refused although it is a whole multiple. The quotes below keep
  // the empty size an argument of its own; without them the path would take its place.
  for (const char* size : {"0", "8", "20", "1040", "x16", "", "16.0"}) {
    const std::string path = dir.path().string() + "/icon.png";
    EXPECT_EQ(RunIconGen(std::string("'") + size + "' '" + path + "'"), 2) << size;
    EXPECT_FALSE(std::filesystem::exists(path)) << size;
  }
  EXPECT_EQ(RunIconGen("16"), 2);
}

TEST(IconGen, FailsWithoutLeavingAFileWhenItCannotWrite) {
  const testing::PlayDir dir(/*with_assets=*/false);
  const std::string path = dir.path().string() + "/missing/icon.png";
  // Status 1 is a failed write, apart from the 2 of refused arguments; the size here is a good one
  // and only the folder is absent.
  EXPECT_EQ(RunIconGen("16 '" + path + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

}  // namespace
}  // namespace ormen
