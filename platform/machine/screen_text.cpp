// Matches the text cells of the frame buffer against the mode's glyphs.
#include "platform/machine/screen_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace ormen {

namespace {

// The tallest glyph: 16 rows in 640x480.
constexpr int kMostGlyphRows = 16;

// Codes in the order a cell's shape is matched: printable ASCII first, then
// the upper half, then the control pictures; glyphs that look alike go to
// the earlier code.
template <typename F>
bool ForEachCodeInPreference(F&& try_code) {
  for (int code = 32; code <= 126; ++code)
    if (try_code(static_cast<std::uint8_t>(code))) return true;
  for (int code = 128; code <= 255; ++code)
    if (try_code(static_cast<std::uint8_t>(code))) return true;
  for (int code = 1; code <= 31; ++code)
    if (try_code(static_cast<std::uint8_t>(code))) return true;
  return try_code(std::uint8_t{127});
}

// The glyph character whose rows are `shape`, or '?'.
std::uint8_t MatchGlyph(VideoMode mode, std::span<const std::uint8_t> shape) {
  std::uint8_t found = '?';
  ForEachCodeInPreference([&](std::uint8_t code) {
    const std::span<const std::uint8_t> rows = GlyphRows(mode, code);
    if (!std::equal(shape.begin(), shape.end(), rows.begin(), rows.end())) return false;
    found = code;
    return true;
  });
  return found;
}

}  // namespace

std::uint8_t ScreenCharacter(const Display& display, int row, int column) {
  const VideoMode mode = display.CurrentMode();
  if (mode == VideoMode::TextScreen) return display.TextScreenChar(row - 1, column - 1);
  const int height = GlyphHeight(mode);
  const int left = kGlyphWidth * (column - 1);
  const int top = height * (row - 1);
  const int width = display.Width();
  if (row < 1 || column < 1 || left + kGlyphWidth > width || top + height > display.Height())
    return ' ';
  const std::span<const std::uint8_t> pixels = display.FrameBuffer();
  std::array<std::uint8_t, kMostGlyphRows> shape{};
  bool empty = true;
  for (int r = 0; r < height; ++r) {
    const std::size_t line = static_cast<std::size_t>(top + r) * width + left;
    for (int c = 0; c < kGlyphWidth; ++c) {
      if (pixels[line + c] == 0) continue;
      shape[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x80 >> c);
      empty = false;
    }
  }
  if (empty) return ' ';
  return MatchGlyph(mode, std::span(shape).first(static_cast<std::size_t>(height)));
}

Text ScreenTextCp437(const Display& display, int row, int column, int length) {
  Text text;
  for (int i = 0; i < length; ++i)
    text += static_cast<char>(ScreenCharacter(display, row, column + i));
  return text;
}

std::string ScreenText(const Display& display, int row, int column, int length) {
  return ToUtf8(ScreenTextCp437(display, row, column, length));
}

}  // namespace ormen
