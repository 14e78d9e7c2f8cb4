// Screenshots through libpng's simplified writing interface, which reports
// failures by its result instead of jumping out of the caller.
#include "platform/window/screenshot.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace ormen {

bool WriteScreenshotPng(const Display& display, const std::string& path) {
  if (display.CurrentMode() == VideoMode::TextScreen) return false;
  const int width = display.Width();
  const int height = display.Height();
  if (width <= 0 || height <= 0) return false;

  const std::size_t pixel_count =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint32_t> argb(pixel_count);
  display.RenderArgb(argb.data());
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixel_count * 3);
  for (const std::uint32_t pixel : argb) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                              static_cast<png_int_32>(width * 3), nullptr);
  png_image_free(&image);
  return written != 0;  // on failure libpng has removed what it began to write
}

}  // namespace ormen
