// Build tool: writes the game's icon, the apple of platform/window/window_icon.h, as
// a PNG of SIZE x SIZE pixels (8-bit RGBA, transparent background), for the
// desktop's hicolor icon theme.
//
//   ormen_icongen SIZE OUTPUT.png
//
// SIZE is a whole multiple of the picture's 16 pixels (16 to 1024): the icon
// is its pixels made larger, never smoothed. The file is written beside
// OUTPUT first and renamed into place, so a failed run leaves none.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window_icon.h"

namespace {

constexpr int kLargest = 1024;

bool ParseSize(const char* text, int& size) {
  if (*text == '\0') return false;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || value > kLargest) return false;
    value = value * 10 + (*c - '0');
  }
  if (value < ormen::kWindowIconSize || value > kLargest || value % ormen::kWindowIconSize != 0)
    return false;
  size = static_cast<int>(value);
  return true;
}

// The icon's rows as R, G, B, A bytes.
std::vector<png_byte> RgbaRows(int size) {
  const std::vector<std::uint32_t> argb = ormen::WindowIconArgb(size / ormen::kWindowIconSize);
  std::vector<png_byte> rgba;
  rgba.reserve(argb.size() * 4);
  for (const std::uint32_t pixel : argb) {
    rgba.push_back(static_cast<png_byte>(pixel >> 16));
    rgba.push_back(static_cast<png_byte>(pixel >> 8));
    rgba.push_back(static_cast<png_byte>(pixel));
    rgba.push_back(static_cast<png_byte>(pixel >> 24));
  }
  return rgba;
}

bool WritePng(const std::string& path, int size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "ormen_icongen: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    std::fprintf(stderr, "ormen_icongen: libpng could not start\n");
    return false;
  }
  // Kept outside the setjmp frame: libpng's errors jump back here.
  const std::vector<png_byte> rgba = RgbaRows(size);
  std::vector<png_bytep> rows(static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(rgba.data()) + static_cast<std::size_t>(y) * size * 4;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::fprintf(stderr, "ormen_icongen: libpng failed writing %s\n", path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "ormen_icongen: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  if (argc != 3 || !ParseSize(argv[1], size)) {
    std::fprintf(stderr,
                 "usage: ormen_icongen SIZE OUTPUT.png\n"
                 "  SIZE: a whole multiple of %d, at most %d\n",
                 ormen::kWindowIconSize, kLargest);
    return 2;
  }
  const std::string output = argv[2];
  const std::string partial = output + ".partial";
  if (!WritePng(partial, size)) {
    std::remove(partial.c_str());
    return 1;
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "ormen_icongen: cannot rename %s to %s: %s\n", partial.c_str(),
                 output.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
