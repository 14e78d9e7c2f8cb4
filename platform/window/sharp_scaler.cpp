// The sharp scaler. The constructor works out, per axis, which source pixels
// each picture pixel covers and with what weight (of 4096); Scale then
// converts colour indices through the palette and scales only the picture
// pixels a changed box touches. Three ways through Scale:
//
// - Both axes by whole numbers: a source row is converted once, each pixel
//   written k times, and the row copied to the k - 1 rows under it.
// - At most two taps a picture pixel on both axes (every scale up, and 1/2
//   exactly): a source row is converted once into 16-bit channels (channel *
//   256), the blends at its pixel boundaries worked out, and the picture
//   row gathered from the two. A picture row on one source row is that row
//   rounded to bytes (and the next one on the same source row a copy of it);
//   one across a boundary blends the two rows. The blends are loops over
//   16-bit channels that the compiler turns into vector code, and a result
//   stays within 0.1 of a level of the exact value before its one rounding.
// - Otherwise (below 1x, where a picture pixel can cover three or more
//   source pixels): each source row is scaled across at full precision
//   into a small ring of rows, and picture rows are the weighted sums of the
//   rows they cover, rounded once at the end. Channels are worked on two at a
//   time in 64-bit words with a 32-bit lane each, so a channel times two
//   weights of 4096 has room.
#include "platform/window/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace ormen {
namespace {

constexpr int kWeightBits = 12;
constexpr std::int64_t kWeightOne = std::int64_t{1} << kWeightBits;  // 4096

// Four 8-bit channels spread over two words: channels 0 and 2 of the 32-bit
// pixel in `even`, 1 and 3 in `odd`, each in the low bits of its own 32-bit
// lane. A lane holds up to 255 * 4096 * 4096 plus a half for rounding.
struct Lanes {
  std::uint64_t even;
  std::uint64_t odd;
};

constexpr std::uint64_t kLaneMask = 0x000000FF000000FFull;
constexpr std::uint64_t kLaneOne = 0x0000000100000001ull;

// Channels at bits 0-7 and 16-23 moved to bits 0-7 and 32-39.
std::uint64_t Spread(std::uint32_t two_channels) {
  const std::uint64_t wide = two_channels & 0x00FF00FFu;
  return (wide | (wide << 16)) & kLaneMask;
}

Lanes SpreadPixel(std::uint32_t pixel) { return {Spread(pixel), Spread(pixel >> 8)}; }

// Lanes holding channel * 2^shift back to channels at bits 0-7 and 16-23,
// rounded to nearest.
std::uint32_t FoldLanes(std::uint64_t lanes, int shift) {
  const std::uint64_t half = (std::uint64_t{1} << (shift - 1)) * kLaneOne;
  const std::uint64_t channels = ((lanes + half) >> shift) & kLaneMask;
  return static_cast<std::uint32_t>((channels | (channels >> 16)) & 0x00FF00FFu);
}

// Lanes holding channel * 2^shift back to a 32-bit pixel.
std::uint32_t Pack(const Lanes& lanes, int shift) {
  return FoldLanes(lanes.even, shift) | (FoldLanes(lanes.odd, shift) << 8);
}

Lanes Mix2(const Lanes& a, std::uint64_t wa, const Lanes& b, std::uint64_t wb) {
  return {a.even * wa + b.even * wb, a.odd * wa + b.odd * wb};
}

void AddWeighted(Lanes& sum, const Lanes& a, std::uint64_t weight) {
  sum.even += a.even * weight;
  sum.odd += a.odd * weight;
}

// The 16-bit channels of the two-tap path are "wide": channel * 256.

// The multiplier of a weight (1 to 4095) for HighPart: a wide channel times
// it, high half, is the wide channel times weight / 4096 (rounded down), and
// two such parts with weights adding up to 4096 fit 16 bits.
std::uint16_t Multiplier(int weight) { return static_cast<std::uint16_t>(weight << 4); }

std::uint16_t HighPart(std::uint16_t wide, std::uint16_t multiplier) {
  return static_cast<std::uint16_t>((std::uint32_t{wide} * multiplier) >> 16);
}

// Wide channels blended with a multiplier pair per channel; wide again.
void BlendWide(const std::uint16_t* a, const std::uint16_t* b, const std::uint16_t* multipliers_a,
               const std::uint16_t* multipliers_b, std::uint16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint16_t>(HighPart(a[i], multipliers_a[i]) +
                                        HighPart(b[i], multipliers_b[i]));
  }
}

// Wide channels blended with one multiplier pair, rounded to channel bytes.
void BlendNarrow(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t multiplier_a,
                 std::uint16_t multiplier_b, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(
        (HighPart(a[i], multiplier_a) + HighPart(b[i], multiplier_b) + 128) >> 8);
  }
}

// Wide channels rounded to channel bytes.
void Narrow(const std::uint16_t* wide, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>((wide[i] + 128) >> 8);
  }
}

// The four wide channels of one pixel.
void CopyWide(std::uint16_t* out, const std::uint16_t* wide) {
  std::memcpy(out, wide, 4 * sizeof(std::uint16_t));
}

// The channel bytes of 32-bit pixels, in memory order: working byte by byte
// keeps each channel in its place whatever the byte order.
const std::uint8_t* Bytes(const std::uint32_t* pixels) {
  return reinterpret_cast<const std::uint8_t*>(pixels);
}
std::uint8_t* Bytes(std::uint32_t* pixels) { return reinterpret_cast<std::uint8_t*>(pixels); }

// Picture pixel o covers the source interval [o*S/P, (o+1)*S/P). Counted in
// 1/P of a source pixel that is [o*S, (o+1)*S), against [i*P, (i+1)*P) for
// source pixel i, so every overlap is a whole number. The weights are the
// rounded running sums of the overlaps, differenced, so they add up to
// exactly 4096 and each is within one of its true value.
struct Cover {
  int first = 0;
  std::vector<std::uint16_t> weights;
};

Cover CoverOf(int o, int source, int picture) {
  const std::int64_t s = source;
  const std::int64_t p = picture;
  const std::int64_t begin = o * s;
  const std::int64_t end = begin + s;
  Cover cover{static_cast<int>(begin / p), {}};
  std::int64_t covered = 0;
  std::int64_t rounded_before = 0;
  for (std::int64_t i = cover.first; i * p < end; ++i) {
    covered += std::min(end, (i + 1) * p) - std::max(begin, i * p);
    const std::int64_t rounded = (covered * 2 * kWeightOne + s) / (2 * s);
    cover.weights.push_back(static_cast<std::uint16_t>(rounded - rounded_before));
    rounded_before = rounded;
  }
  // Slivers too thin to get a weight (only when a picture pixel spans
  // thousands of source pixels) are not dependencies at all.
  while (cover.weights.front() == 0) {
    cover.weights.erase(cover.weights.begin());
    ++cover.first;
  }
  while (cover.weights.back() == 0) cover.weights.pop_back();
  return cover;
}

std::size_t Index(std::int64_t i) { return static_cast<std::size_t>(i); }

// Each source pixel written `repeat` times.
template <int kRepeat>
void RepeatEach(const std::uint8_t* source, int count, const OutputPalette& palette,
                std::uint32_t* out) {
  for (int i = 0; i < count; ++i, out += kRepeat) {
    const std::uint32_t pixel = palette[source[i]];
    for (int k = 0; k < kRepeat; ++k) out[k] = pixel;
  }
}

void RepeatEach(const std::uint8_t* source, int count, int repeat, const OutputPalette& palette,
                std::uint32_t* out) {
  switch (repeat) {
    case 1:
      return RepeatEach<1>(source, count, palette, out);
    case 2:
      return RepeatEach<2>(source, count, palette, out);
    case 3:
      return RepeatEach<3>(source, count, palette, out);
    case 4:
      return RepeatEach<4>(source, count, palette, out);
    default:
      for (int i = 0; i < count; ++i, out += repeat) std::fill_n(out, repeat, palette[source[i]]);
  }
}

// Each source pixel's four wide channels written `repeat` times.
template <int kRepeat>
void RepeatWide(const std::uint8_t* source, int count, const std::uint16_t* wide_palette,
                std::uint16_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t* wide = wide_palette + 4 * source[i];
    for (int k = 0; k < kRepeat; ++k, out += 4) CopyWide(out, wide);
  }
}

void RepeatWide(const std::uint8_t* source, int count, int repeat,
                const std::uint16_t* wide_palette, std::uint16_t* out) {
  switch (repeat) {
    case 1:
      return RepeatWide<1>(source, count, wide_palette, out);
    case 2:
      return RepeatWide<2>(source, count, wide_palette, out);
    case 3:
      return RepeatWide<3>(source, count, wide_palette, out);
    case 4:
      return RepeatWide<4>(source, count, wide_palette, out);
    default:
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < repeat; ++k, out += 4) CopyWide(out, wide_palette + 4 * source[i]);
      }
  }
}

}  // namespace

struct SharpScaler::Scratch {
  std::vector<Lanes> lanes;         // the ring of rows below 1x
  std::vector<std::uint16_t> wide;  // converted and boundary rows of two-tap scales
};

SharpScaler::~SharpScaler() = default;
SharpScaler::SharpScaler(SharpScaler&&) noexcept = default;
SharpScaler& SharpScaler::operator=(SharpScaler&&) noexcept = default;

PixelRect FitPicture(int surface_width, int surface_height) {
  if (surface_width <= 0 || surface_height <= 0) return {};
  const std::int64_t w = surface_width;
  const std::int64_t h = surface_height;
  int width = surface_width;
  int height = surface_height;
  if (w * 3 >= h * 4) {
    width = std::max(1, static_cast<int>(h * 4 / 3));  // wider than 4:3: bars left and right
  } else {
    height = std::max(1, static_cast<int>(w * 3 / 4));  // taller: bars above and below
  }
  return {(surface_width - width) / 2, (surface_height - height) / 2, width, height};
}

SharpScaler::Axis SharpScaler::MakeAxis(int source, int picture) {
  Axis axis;
  axis.whole = picture % source == 0 ? picture / source : 0;
  axis.picture_begin.assign(Index(source), -1);
  axis.picture_end.assign(Index(source), -1);
  axis.tap_begin.push_back(0);
  for (int o = 0; o < picture; ++o) {
    const Cover cover = CoverOf(o, source, picture);
    const int taps = static_cast<int>(cover.weights.size());
    axis.first.push_back(cover.first);
    axis.taps.push_back(taps);
    axis.weights.insert(axis.weights.end(), cover.weights.begin(), cover.weights.end());
    axis.tap_begin.push_back(static_cast<int>(axis.weights.size()));
    axis.max_taps = std::max(axis.max_taps, taps);
    for (int i = cover.first; i < cover.first + taps; ++i) {
      if (axis.picture_begin[Index(i)] < 0) axis.picture_begin[Index(i)] = o;
      axis.picture_end[Index(i)] = o + 1;
    }
  }
  // A source pixel no picture pixel depends on gets an empty range in place,
  // so that the ranges stay in order.
  for (std::size_t i = 0; i < axis.picture_begin.size(); ++i) {
    if (axis.picture_begin[i] >= 0) continue;
    axis.picture_begin[i] = i == 0 ? 0 : axis.picture_end[i - 1];
    axis.picture_end[i] = axis.picture_begin[i];
  }
  AddBoundaries(axis, source);
  return axis;
}

void SharpScaler::AddBoundaries(Axis& axis, int source) {
  if (axis.max_taps > 2) return;
  axis.boundary_left.assign(4 * Index(source), 0);
  axis.boundary_right.assign(4 * Index(source), 0);
  for (std::size_t o = 0; o < axis.first.size(); ++o) {
    const int first = axis.first[o];
    if (axis.taps[o] == 1) {
      axis.pick.push_back(first);
      continue;
    }
    axis.pick.push_back(source + first);
    const std::uint16_t* weights = &axis.weights[Index(axis.tap_begin[o])];
    std::fill_n(&axis.boundary_left[4 * Index(first)], 4, Multiplier(weights[0]));
    std::fill_n(&axis.boundary_right[4 * Index(first)], 4, Multiplier(weights[1]));
  }
}

SharpScaler::SharpScaler(int source_width, int source_height, int picture_width, int picture_height)
    : source_width_(std::max(1, source_width)),
      source_height_(std::max(1, source_height)),
      picture_width_(std::max(1, picture_width)),
      picture_height_(std::max(1, picture_height)),
      columns_(MakeAxis(source_width_, picture_width_)),
      rows_(MakeAxis(source_height_, picture_height_)),
      scratch_(std::make_unique<Scratch>()) {}

PixelRect SharpScaler::PictureRectOf(PixelRect source_box) const {
  const std::int64_t x0 = std::max<std::int64_t>(source_box.x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(source_box.y, 0);
  const std::int64_t x1 =
      std::min<std::int64_t>(std::int64_t{source_box.x} + source_box.width, source_width_);
  const std::int64_t y1 =
      std::min<std::int64_t>(std::int64_t{source_box.y} + source_box.height, source_height_);
  if (source_box.Empty() || x0 >= x1 || y0 >= y1) return {};
  const PixelRect rect{columns_.picture_begin[Index(x0)], rows_.picture_begin[Index(y0)],
                       columns_.picture_end[Index(x1 - 1)] - columns_.picture_begin[Index(x0)],
                       rows_.picture_end[Index(y1 - 1)] - rows_.picture_begin[Index(y0)]};
  return rect.Empty() ? PixelRect{} : rect;
}

// One Scale call: the frame and palette, the picture rectangle to write and
// where it goes, and the scratch rows of whichever way it takes.
class SharpScaler::BoxWork {
 public:
  BoxWork(const SharpScaler& scaler, const IndexedFrame& frame, const OutputPalette& palette,
          PixelRect rect, std::uint32_t* out, std::ptrdiff_t out_pitch)
      : scaler_(scaler),
        columns_(scaler.columns_),
        rows_(scaler.rows_),
        frame_(frame),
        palette_(palette),
        rect_(rect),
        out_(out),
        out_pitch_(out_pitch) {}

  void Replicate() const;
  void BlendTwoTaps();
  void Resample();

 private:
  std::uint32_t* PictureRow(int y) const { return out_ + y * out_pitch_ + rect_.x; }
  const std::uint8_t* SourceRow(int y) const {
    return frame_.pixels.data() + Index(std::int64_t{y} * scaler_.source_width_);
  }
  std::size_t RowBytes() const { return Index(rect_.width) * sizeof(std::uint32_t); }
  // A one-tap picture row on the same source row as the row above it. That
  // row then has one tap too: had it reached into the next source row, this
  // row would start past the end of their first.
  bool RepeatsRowAbove(int y) const {
    return y > rect_.y && rows_.first[Index(y)] == rows_.first[Index(y - 1)];
  }

  void WidenPalette();
  const std::uint16_t* WideAcross(int source_y);
  void ConvertAcross(int source_y, std::uint16_t* out) const;

  void SpreadPalette();
  const Lanes* ScaledSourceRow(int source_y);
  void ScaleAcross(int source_y, Lanes* out) const;
  Lanes CoverAcross(const std::uint8_t* source, int x) const;
  void WriteRow(int y);
  void BlendRows(int y, std::uint32_t* out);

  const SharpScaler& scaler_;
  const Axis& columns_;
  const Axis& rows_;
  const IndexedFrame& frame_;
  const OutputPalette& palette_;
  PixelRect rect_;
  std::uint32_t* out_;
  std::ptrdiff_t out_pitch_;

  // At most two taps, all in wide channels: the palette; one source row
  // converted, then its boundary blends (source width each); and a ring of
  // two rows of the rectangle's width scaled across.
  std::array<std::uint16_t, 4 * 256> wide_palette_;
  std::uint16_t* converted_ = nullptr;
  std::uint16_t* across_ = nullptr;
  std::array<int, 2> across_rows_{-1, -1};

  // More taps: the palette in lanes, and a ring of rows_.max_taps rows.
  std::array<Lanes, 256> lanes_;      // each palette entry spread into lanes
  std::array<Lanes, 256> lanes_one_;  // the same times 4096: a one-tap column
  Lanes* ring_ = nullptr;             // source rows scaled across
  std::vector<int> ring_rows_;        // the source row in each ring slot, or -1
  std::vector<const Lanes*> taps_;    // the scaled source rows of one blended row
};

// Both axes by whole numbers: plain replication.
void SharpScaler::BoxWork::Replicate() const {
  const int kx = columns_.whole;
  const int ky = rows_.whole;
  const int source_x = rect_.x / kx;
  const int count = rect_.width / kx;
  for (int y = rect_.y; y < rect_.y + rect_.height; y += ky) {
    std::uint32_t* first = PictureRow(y);
    RepeatEach(SourceRow(y / ky) + source_x, count, kx, palette_, first);
    for (int k = 1; k < ky; ++k) std::memcpy(PictureRow(y + k), first, RowBytes());
  }
}

void SharpScaler::BoxWork::BlendTwoTaps() {
  WidenPalette();
  std::vector<std::uint16_t>& scratch = scaler_.scratch_->wide;
  const std::size_t converted = 4 * 2 * Index(scaler_.source_width_);
  const std::size_t size = converted + 4 * 2 * Index(rect_.width);
  if (scratch.size() < size) scratch.resize(size);
  converted_ = scratch.data();
  across_ = converted_ + converted;
  const std::size_t channels = 4 * Index(rect_.width);
  for (int y = rect_.y; y < rect_.y + rect_.height; ++y) {
    std::uint8_t* out = Bytes(PictureRow(y));
    const int source_y = rows_.first[Index(y)];
    if (rows_.taps[Index(y)] == 2) {
      const std::uint16_t* weights = &rows_.weights[Index(rows_.tap_begin[Index(y)])];
      const std::uint16_t* above = WideAcross(source_y);
      BlendNarrow(above, WideAcross(source_y + 1), Multiplier(weights[0]), Multiplier(weights[1]),
                  out, channels);
    } else if (RepeatsRowAbove(y)) {
      std::memcpy(out, PictureRow(y - 1), RowBytes());
    } else {
      Narrow(WideAcross(source_y), out, channels);
    }
  }
}

void SharpScaler::BoxWork::WidenPalette() {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const std::uint8_t* channels = Bytes(&palette_[i]);
    for (std::size_t c = 0; c < 4; ++c) {
      wide_palette_[4 * i + c] = static_cast<std::uint16_t>(channels[c] << 8);
    }
  }
}

// A ring of two: a picture row blends source rows r and r + 1, which take
// different slots, and source rows are asked for in rising order.
const std::uint16_t* SharpScaler::BoxWork::WideAcross(int source_y) {
  const std::size_t slot = Index(source_y % 2);
  std::uint16_t* row = across_ + slot * 4 * Index(rect_.width);
  if (across_rows_[slot] != source_y) {
    ConvertAcross(source_y, row);
    across_rows_[slot] = source_y;
  }
  return row;
}

// The rectangle's picture columns from one source row: converted source
// pixels and the blends at their right boundaries, picked per column.
void SharpScaler::BoxWork::ConvertAcross(int source_y, std::uint16_t* out) const {
  const std::uint8_t* source = SourceRow(source_y);
  const int last = rect_.x + rect_.width - 1;
  const int begin = columns_.first[Index(rect_.x)];
  const int end = columns_.first[Index(last)] + columns_.taps[Index(last)];
  if (columns_.whole > 0) {
    RepeatWide(source + begin, end - begin, columns_.whole, wide_palette_.data(), out);
    return;
  }
  // Locals, as the stores below could otherwise be taken to change them.
  const std::uint16_t* palette = wide_palette_.data();
  std::uint16_t* converted = converted_;
  const int* pick = columns_.pick.data();
  for (int i = begin; i < end; ++i) CopyWide(converted + 4 * Index(i), palette + 4 * source[i]);
  const std::size_t at = 4 * Index(begin);
  BlendWide(converted + at, converted + at + 4, &columns_.boundary_left[at],
            &columns_.boundary_right[at], converted + 4 * Index(scaler_.source_width_) + at,
            4 * Index(end - begin - 1));
  for (int x = rect_.x; x <= last; ++x, out += 4) CopyWide(out, converted + 4 * Index(pick[x]));
}

void SharpScaler::BoxWork::Resample() {
  SpreadPalette();
  std::vector<Lanes>& scratch = scaler_.scratch_->lanes;
  const std::size_t slots = Index(rows_.max_taps);
  if (scratch.size() < slots * Index(rect_.width)) scratch.resize(slots * Index(rect_.width));
  ring_ = scratch.data();
  ring_rows_.assign(slots, -1);
  taps_.resize(slots);
  for (int y = rect_.y; y < rect_.y + rect_.height; ++y) WriteRow(y);
}

void SharpScaler::BoxWork::SpreadPalette() {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    lanes_[i] = SpreadPixel(palette_[i]);
    lanes_one_[i] = {lanes_[i].even << kWeightBits, lanes_[i].odd << kWeightBits};
  }
}

// A picture row that is one source row is that row scaled across, rounded;
// the next picture row on the same source row is a copy of it.
void SharpScaler::BoxWork::WriteRow(int y) {
  std::uint32_t* out = PictureRow(y);
  if (rows_.taps[Index(y)] != 1) return BlendRows(y, out);
  if (RepeatsRowAbove(y)) {
    std::memcpy(out, PictureRow(y - 1), RowBytes());
    return;
  }
  const Lanes* across = ScaledSourceRow(rows_.first[Index(y)]);
  for (int x = 0; x < rect_.width; ++x) out[x] = Pack(across[x], kWeightBits);
}

void SharpScaler::BoxWork::BlendRows(int y, std::uint32_t* out) {
  const int taps = rows_.taps[Index(y)];
  const int first = rows_.first[Index(y)];
  const std::uint16_t* weights = &rows_.weights[Index(rows_.tap_begin[Index(y)])];
  for (int t = 0; t < taps; ++t) taps_[Index(t)] = ScaledSourceRow(first + t);
  if (taps == 2) {
    const Lanes* a = taps_[0];
    const Lanes* b = taps_[1];
    for (int x = 0; x < rect_.width; ++x) {
      out[x] = Pack(Mix2(a[x], weights[0], b[x], weights[1]), 2 * kWeightBits);
    }
    return;
  }
  for (int x = 0; x < rect_.width; ++x) {
    Lanes sum{0, 0};
    for (int t = 0; t < taps; ++t) AddWeighted(sum, taps_[Index(t)][x], weights[t]);
    out[x] = Pack(sum, 2 * kWeightBits);
  }
}

// Source rows are asked for in rising order and a picture row covers at most
// rows_.max_taps of them, so slot (row mod max_taps) is free for a new row
// once the rows before the current picture row's first are done with.
const Lanes* SharpScaler::BoxWork::ScaledSourceRow(int source_y) {
  const std::size_t slot = Index(source_y % rows_.max_taps);
  Lanes* row = ring_ + slot * Index(rect_.width);
  if (ring_rows_[slot] != source_y) {
    ScaleAcross(source_y, row);
    ring_rows_[slot] = source_y;
  }
  return row;
}

// The picture columns of the rectangle from one source row, times 4096.
void SharpScaler::BoxWork::ScaleAcross(int source_y, Lanes* out) const {
  const std::uint8_t* source = SourceRow(source_y);
  for (int x = rect_.x; x < rect_.x + rect_.width; ++x, ++out) {
    const int first = columns_.first[Index(x)];
    switch (columns_.taps[Index(x)]) {
      case 1:
        *out = lanes_one_[source[first]];
        break;
      case 2: {
        const std::uint16_t* w = &columns_.weights[Index(columns_.tap_begin[Index(x)])];
        *out = Mix2(lanes_[source[first]], w[0], lanes_[source[first + 1]], w[1]);
        break;
      }
      default:
        *out = CoverAcross(source, x);
    }
  }
}

// A picture column over three or more source columns (below 1x).
Lanes SharpScaler::BoxWork::CoverAcross(const std::uint8_t* source, int x) const {
  const int first = columns_.first[Index(x)];
  const std::uint16_t* weights = &columns_.weights[Index(columns_.tap_begin[Index(x)])];
  Lanes sum{0, 0};
  for (int t = 0; t < columns_.taps[Index(x)]; ++t) {
    AddWeighted(sum, lanes_[source[first + t]], weights[t]);
  }
  return sum;
}

PixelRect SharpScaler::Scale(const IndexedFrame& frame, const OutputPalette& palette,
                             PixelRect source_box, std::uint32_t* out,
                             std::ptrdiff_t out_pitch) const {
  const PixelRect rect = PictureRectOf(source_box);
  const bool frame_fits =
      frame.width == source_width_ && frame.height == source_height_ &&
      frame.pixels.size() >= Index(std::int64_t{source_width_} * source_height_);
  if (rect.Empty() || !frame_fits) return {};
  BoxWork work(*this, frame, palette, rect, out, out_pitch);
  if (columns_.whole > 0 && rows_.whole > 0) {
    work.Replicate();
  } else if (columns_.max_taps <= 2 && rows_.max_taps <= 2) {
    work.BlendTwoTaps();
  } else {
    work.Resample();
  }
  return rect;
}

}  // namespace ormen
