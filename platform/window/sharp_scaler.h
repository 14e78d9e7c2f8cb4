// Scaling the emulated screen onto the window, sharp at every size: each
// source pixel is replicated to the largest whole multiple that fits, and only
// the one output column or row that a source pixel boundary falls inside is a
// blend of the two pixels it covers, weighted by how much of it each covers.
// At a whole scale this is plain replication; below 1x an output pixel is the
// coverage-weighted mean of all the source pixels under it, so no source row
// or column is ever dropped.
//
// Pure: the output depends only on the frame, the palette, the geometry and
// the box asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/window/pixel_rect.h"

namespace ormen {

// The frame to scale: one colour index per pixel, rows top first.
struct IndexedFrame {
  std::span<const std::uint8_t> pixels;  // width * height
  int width = 0;
  int height = 0;
};

// The 32-bit output pixel of each colour index. The four bytes are four
// independent 8-bit channels in whatever order the output surface keeps them.
using OutputPalette = std::array<std::uint32_t, 256>;

// The largest 4:3 rectangle that fits a surface of width x height, centred
// (the bars around it are black). Empty for an empty surface.
PixelRect FitPicture(int surface_width, int surface_height);

class SharpScaler {
 public:
  // Scales source_width x source_height pixels to picture_width x
  // picture_height (either way, each axis on its own). Sizes of at least 1.
  SharpScaler(int source_width, int source_height, int picture_width, int picture_height);
  ~SharpScaler();
  SharpScaler(SharpScaler&&) noexcept;
  SharpScaler& operator=(SharpScaler&&) noexcept;

  int SourceWidth() const { return source_width_; }
  int SourceHeight() const { return source_height_; }
  int PictureWidth() const { return picture_width_; }
  int PictureHeight() const { return picture_height_; }

  // The picture pixels whose value depends on any pixel of `source_box`
  // (clipped to the source); empty for an empty box.
  PixelRect PictureRectOf(PixelRect source_box) const;

  // Writes every picture pixel of PictureRectOf(source_box) and returns that
  // rectangle. Picture pixel (x, y) goes to out[y * out_pitch + x] (out_pitch
  // in pixels), so `out` points at the picture's top left on the surface.
  // The frame must have the scaler's source size.
  PixelRect Scale(const IndexedFrame& frame, const OutputPalette& palette, PixelRect source_box,
                  std::uint32_t* out, std::ptrdiff_t out_pitch) const;

 private:
  // One axis. For each picture pixel: the consecutive source pixels it covers
  // and their weights, in 4096ths that add up to exactly 4096. For each source
  // pixel: the picture pixels whose weights include it.
  struct Axis {
    std::vector<int> first;      // per picture pixel: its first source pixel
    std::vector<int> taps;       // per picture pixel: how many source pixels
    std::vector<int> tap_begin;  // per picture pixel: where its weights start
    std::vector<std::uint16_t> weights;
    std::vector<int> picture_begin;  // per source pixel: the first picture pixel it touches
    std::vector<int> picture_end;    // per source pixel: one past the last
    int whole = 0;                   // picture / source when a whole number of 1 or more, else 0
    int max_taps = 1;
    // Only with at most two taps (every scale up, and 1/2 exactly):
    // per picture pixel, its source pixel i if it has one tap, or source + i
    // if it blends i and i + 1 (an index into a row of converted pixels
    // followed by a row of boundary blends);
    std::vector<int> pick;
    // and per source pixel i, four times over (once per channel), the
    // multipliers (weight * 16) of i and of i + 1 in the picture pixel that
    // blends them, 0 where none does.
    std::vector<std::uint16_t> boundary_left;
    std::vector<std::uint16_t> boundary_right;
  };
  static Axis MakeAxis(int source, int picture);
  static void AddBoundaries(Axis& axis, int source);

  // The work of one Scale call (in sharp_scaler.cpp).
  class BoxWork;
  // Rows of intermediate values, kept so that scaling a frame does not
  // allocate (in sharp_scaler.cpp).
  struct Scratch;

  int source_width_;
  int source_height_;
  int picture_width_;
  int picture_height_;
  Axis columns_;
  Axis rows_;
  mutable std::unique_ptr<Scratch> scratch_;
};

}  // namespace ormen
