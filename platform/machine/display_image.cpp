// Image blocks: rectangles of the screen captured into and put from arrays of
// 16-bit words, two bytes a word, low byte first. In the 16-colour mode a
// block is planar (per row four bit planes, 8 pixels a byte, leftmost pixel
// in bit 7); in the 256-colour mode a row is one byte a pixel and the width
// is stored as bits (8 a pixel).
#include <cstddef>

#include "platform/machine/display.h"
#include "platform/machine/program_stop.h"

namespace ormen {
namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr int kPlanes = 4;

std::uint8_t ByteAt(std::span<const std::int16_t> words, std::size_t i) {
  const auto word = static_cast<std::uint16_t>(words[i / 2]);
  return static_cast<std::uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8);
}

void SetByteAt(std::span<std::int16_t> words, std::size_t i, std::uint8_t value) {
  auto word = static_cast<std::uint16_t>(words[i / 2]);
  word = i % 2 == 0 ? static_cast<std::uint16_t>((word & 0xFF00) | value)
                    : static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
  words[i / 2] = static_cast<std::int16_t>(word);
}

std::size_t WordsFor(std::size_t bytes) { return (bytes + 1) / 2; }

// The geometry of a block in one of the two graphics modes.
struct BlockShape {
  int width = 0;
  int height = 0;
  bool planar = true;
  std::size_t RowBytes() const {
    const auto w = static_cast<std::size_t>(width);
    return planar ? kPlanes * ((w + 7) / 8) : w;
  }
  std::size_t Bytes() const { return kHeaderBytes + static_cast<std::size_t>(height) * RowBytes(); }
};

}  // namespace

void Display::CaptureImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                           std::span<std::int16_t> buffer) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (mode_ == VideoMode::TextScreen || left < 0 || top < 0 || right >= width_ || bottom >= height_)
    FatalStop(kIllegalFunctionCall);
  const BlockShape shape{right - left + 1, bottom - top + 1, mode_ == VideoMode::Mode640x480x16};
  if (WordsFor(shape.Bytes()) > buffer.size()) FatalStop(kIllegalFunctionCall);

  buffer[0] = static_cast<std::int16_t>(shape.planar ? shape.width : shape.width * 8);
  buffer[1] = static_cast<std::int16_t>(shape.height);
  std::size_t at = kHeaderBytes;
  for (int y = top; y <= bottom; ++y) {
    if (!shape.planar) {
      for (int x = left; x <= right; ++x) SetByteAt(buffer, at++, PixelAt(x, y));
      continue;
    }
    for (int plane = 0; plane < kPlanes; ++plane) {
      for (int start = left; start <= right; start += 8) {
        std::uint8_t bits = 0;
        for (int b = 0; b < 8 && start + b <= right; ++b) {
          if (((PixelAt(start + b, y) >> plane) & 1) != 0)
            bits |= static_cast<std::uint8_t>(0x80 >> b);
        }
        SetByteAt(buffer, at++, bits);
      }
    }
  }
}

void Display::PutImage(std::int16_t x, std::int16_t y, std::span<const std::int16_t> block,
                       PutAction action) {
  if (mode_ == VideoMode::TextScreen || block.size() < 2 ||
      (action != PutAction::Copy && action != PutAction::Xor))
    FatalStop(kIllegalFunctionCall);
  const bool planar = mode_ == VideoMode::Mode640x480x16;
  const int stored_width = static_cast<std::uint16_t>(block[0]);
  const BlockShape shape{planar ? stored_width : stored_width / 8,
                         static_cast<std::uint16_t>(block[1]), planar};
  // The whole block must lie on the screen and in the words given.
  if (x < 0 || y < 0 || x + shape.width > width_ || y + shape.height > height_ ||
      WordsFor(shape.Bytes()) > block.size())
    FatalStop(kIllegalFunctionCall);

  const bool xor_put = action == PutAction::Xor;
  const std::size_t plane_bytes = shape.RowBytes() / kPlanes;
  for (int row = 0; row < shape.height; ++row) {
    const std::size_t row_start = kHeaderBytes + static_cast<std::size_t>(row) * shape.RowBytes();
    for (int column = 0; column < shape.width; ++column) {
      std::uint8_t colour = 0;
      if (planar) {
        const std::size_t byte = row_start + static_cast<std::size_t>(column / 8);
        const int bit = 7 - column % 8;
        for (int plane = 0; plane < kPlanes; ++plane) {
          if (((ByteAt(block, byte + plane * plane_bytes) >> bit) & 1) != 0)
            colour |= static_cast<std::uint8_t>(1 << plane);
        }
      } else {
        colour = ByteAt(block, row_start + static_cast<std::size_t>(column));
      }
      const int sx = x + column;
      const int sy = y + row;
      WriteFramePixel(sx, sy,
                      xor_put ? static_cast<std::uint8_t>(PixelAt(sx, sy) ^ colour) : colour);
    }
  }
}

}  // namespace ormen
