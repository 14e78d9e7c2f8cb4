// Build tool: writes the game's icon, the apple of platform/window/window_icon.h
// that the desktop's icons are drawn from, as the web page's favicon.ico: the
// picture at 16, 32 and 48 pixels, each its pixels made larger, never
// smoothed, as 32-bit bitmaps with their transparency; and, given a second
// file, the 16x16 picture itself as raw R, G, B, A bytes, rows top first, which
// tools/page_icons.py makes the app's PNG icons of.
//
//   ormen_favicongen OUTPUT.ico [OUTPUT.rgba]
//
// No image library: an icon file's bitmaps are plain rows of bytes (the web
// build has no libpng). The file is written beside OUTPUT first and renamed
// into place, so a failed run leaves none.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window_icon.h"

namespace {

constexpr int kScales[] = {1, 2, 3};  // 16, 32 and 48 pixels
constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kInfoHeaderBytes = 40;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFFu);
  Put16(out, value >> 16);
}

// One image of the file: a bitmap header (twice the height: the colour rows
// and then the mask's), the B, G, R, A rows bottom first, and the mask, one
// bit a pixel (1: transparent), each row padded to four bytes.
std::vector<std::uint8_t> IconImage(int scale) {
  const int size = ormen::kWindowIconSize * scale;
  const std::vector<std::uint32_t> argb = ormen::WindowIconArgb(scale);
  const auto mask_row_bytes = static_cast<std::uint32_t>((size + 31) / 32 * 4);
  const auto pixel_bytes = static_cast<std::uint32_t>(size * size * 4);
  std::vector<std::uint8_t> out;
  Put32(out, kInfoHeaderBytes);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(2 * size));
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits a pixel
  Put32(out, 0);   // no compression
  Put32(out, pixel_bytes + mask_row_bytes * static_cast<std::uint32_t>(size));
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, palette
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t pixel = argb[static_cast<std::size_t>(y) * size + x];
      Put32(out, pixel);  // little-endian 0xAARRGGBB: B, G, R, A
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(mask_row_bytes, 0);
    for (int x = 0; x < size; ++x) {
      if ((argb[static_cast<std::size_t>(y) * size + x] >> 24) == 0)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> IconFile() {
  std::vector<std::vector<std::uint8_t>> images;
  for (const int scale : kScales) images.push_back(IconImage(scale));
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, static_cast<std::uint32_t>(images.size()));
  auto offset = static_cast<std::uint32_t>(kDirectoryBytes + kEntryBytes * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = ormen::kWindowIconSize * kScales[i];
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, 32);    // bits a pixel
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::vector<std::uint8_t>& image : images)
    out.insert(out.end(), image.begin(), image.end());
  return out;
}

// The picture at its own size, R, G, B, A a pixel, rows top first.
std::vector<std::uint8_t> RawPicture() {
  std::vector<std::uint8_t> out;
  for (const std::uint32_t pixel : ormen::WindowIconArgb(1)) {
    out.push_back(static_cast<std::uint8_t>(pixel >> 16));
    out.push_back(static_cast<std::uint8_t>(pixel >> 8));
    out.push_back(static_cast<std::uint8_t>(pixel));
    out.push_back(static_cast<std::uint8_t>(pixel >> 24));
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "ormen_favicongen: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "ormen_favicongen: cannot write %s\n", path.c_str());
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// `bytes` written to `output` through a partial file renamed into place.
bool WriteWhole(const std::string& output, const std::vector<std::uint8_t>& bytes) {
  const std::string partial = output + ".partial";
  if (!WriteFile(partial, bytes)) return false;
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "ormen_favicongen: cannot rename %s to %s: %s\n", partial.c_str(),
                 output.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: ormen_favicongen OUTPUT.ico [OUTPUT.rgba]\n");
    return 2;
  }
  if (!WriteWhole(argv[1], IconFile())) return 1;
  if (argc == 3 && !WriteWhole(argv[2], RawPicture())) return 1;
  return 0;
}
