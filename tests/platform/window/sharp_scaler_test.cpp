// The sharp scaler against a slow exact reference (coverage in double
// precision over every source pixel) and plain replication at whole scales;
// boxes, flat colours, the width every source pixel keeps when scaled up,
// thin lines when scaled down, the picture rectangle a changed box needs,
// and the 4:3 fit.
#include "platform/window/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ormen {

void PrintTo(const PixelRect& rect, std::ostream* os) {
  *os << "{" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << "}";
}

namespace {

struct Geometry {
  int source_width;
  int source_height;
  int picture_width;
  int picture_height;
};

std::string NameOf(const Geometry& g) {
  std::ostringstream name;
  name << g.source_width << "x" << g.source_height << "to" << g.picture_width << "x"
       << g.picture_height;
  return name.str();
}

const Geometry kGeometries[] = {
    {640, 480, 640, 480},  {640, 480, 1280, 960}, {640, 480, 1920, 1440}, {640, 480, 2560, 1920},
    {320, 200, 1280, 960}, {320, 200, 320, 200},  {640, 480, 800, 600},   {640, 480, 1440, 1080},
    {640, 480, 1290, 967}, {640, 480, 934, 700},  {640, 480, 320, 240},   {640, 480, 533, 400},
    {640, 480, 200, 150},  {640, 480, 641, 479},  {320, 200, 1023, 769},  {320, 200, 97, 61},
    {640, 480, 64, 48},
};

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  IndexedFrame View() const { return {pixels, width, height}; }
  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

Frame RandomFrame(int width, int height, std::mt19937& random) {
  Frame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
  for (std::uint8_t& pixel : frame.pixels) pixel = static_cast<std::uint8_t>(random());
  return frame;
}

// Channels often at the extremes, where rounding errors are largest and a
// carry out of a channel would show.
OutputPalette RandomPalette(std::mt19937& random) {
  OutputPalette palette{};
  for (std::uint32_t& entry : palette) {
    for (int channel = 0; channel < 4; ++channel) {
      const std::uint32_t pick = random() % 4;
      const std::uint32_t value = pick == 0 ? 0 : pick == 1 ? 255 : random() % 256;
      entry |= value << (8 * channel);
    }
  }
  return palette;
}

OutputPalette BlackAndWhite() {
  OutputPalette palette{};
  palette[1] = 0xFFFFFFFFu;
  return palette;
}

Picture ScaleAll(const SharpScaler& scaler, const Frame& frame, const OutputPalette& palette) {
  Picture picture{scaler.PictureWidth(), scaler.PictureHeight(), {}};
  picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  scaler.Scale(frame.View(), palette, {0, 0, frame.width, frame.height}, picture.pixels.data(),
               picture.width);
  return picture;
}

// The reference: picture pixel o covers [o*S/P, (o+1)*S/P) of the source
// axis; each source pixel weighs what it covers of that, over its length.
// Counted in 1/P of a source pixel the overlaps are whole numbers, so a
// weight is one division and a value exactly halfway stays so.
struct Tap {
  int source;
  double weight;
};

std::vector<std::vector<Tap>> ExactTaps(int source, int picture) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(picture));
  const std::int64_t s = source;
  const std::int64_t p = picture;
  for (std::int64_t o = 0; o < p; ++o) {
    const std::int64_t begin = o * s;
    const std::int64_t end = begin + s;
    for (std::int64_t i = begin / p; i * p < end; ++i) {
      const std::int64_t overlap = std::min(end, (i + 1) * p) - std::max(begin, i * p);
      taps[static_cast<std::size_t>(o)].push_back(
          {static_cast<int>(i), static_cast<double>(overlap) / static_cast<double>(s)});
    }
  }
  return taps;
}

// The exact value of each channel of a picture pixel.
std::array<double, 4> ExactChannels(const Frame& frame, const OutputPalette& palette,
                                    const std::vector<Tap>& across, const std::vector<Tap>& down) {
  // Plain loops over the taps: this runs for every pixel of every
  // reference picture, in builds without optimisation too.
  double channels[4] = {};
  const Tap* const rows = down.data();
  const Tap* const columns = across.data();
  for (std::size_t r = 0; r < down.size(); ++r) {
    for (std::size_t k = 0; k < across.size(); ++k) {
      const std::uint32_t entry = palette[frame.At(columns[k].source, rows[r].source)];
      const double weight = rows[r].weight * columns[k].weight;
      for (int c = 0; c < 4; ++c) channels[c] += weight * ((entry >> (8 * c)) & 0xFF);
    }
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

// The exact picture, each channel rounded.
Picture Reference(const Frame& frame, const OutputPalette& palette, int width, int height) {
  const auto across = ExactTaps(frame.width, width);
  const auto down = ExactTaps(frame.height, height);
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<double, 4> channels = ExactChannels(
          frame, palette, across[static_cast<std::size_t>(x)], down[static_cast<std::size_t>(y)]);
      std::uint32_t pixel = 0;
      for (std::size_t c = 0; c < 4; ++c) {
        pixel |= static_cast<std::uint32_t>(std::lround(channels[c])) << (8 * c);
      }
      picture.pixels.push_back(pixel);
    }
  }
  return picture;
}

// Per channel, the share of pixels where the two pictures differ.
std::array<double, 4> DifferingShares(const Picture& a, const Picture& b) {
  std::array<double, 4> shares{};
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (std::size_t c = 0; c < 4; ++c) {
      if (((a.pixels[i] ^ b.pixels[i]) >> (8 * c)) & 0xFF) shares[c] += 1;
    }
  }
  for (double& share : shares) share /= static_cast<double>(a.pixels.size());
  return shares;
}

Picture Replication(const Frame& frame, const OutputPalette& palette, int width, int height) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels.push_back(
          palette[frame.At(x * frame.width / width, y * frame.height / height)]);
    }
  }
  return picture;
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int distance = 0;
  for (int channel = 0; channel < 4; ++channel) {
    const int ca = static_cast<int>((a >> (8 * channel)) & 0xFF);
    const int cb = static_cast<int>((b >> (8 * channel)) & 0xFF);
    distance = std::max(distance, std::abs(ca - cb));
  }
  return distance;
}

// The first pixel of `rect` where `actual` (with its own pitch and origin)
// is more than `tolerance` from `expected`, or "" when there is none.
std::string FirstMismatch(const Picture& expected, const std::uint32_t* actual,
                          std::ptrdiff_t pitch, PixelRect rect, int tolerance) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::uint32_t got = actual[y * pitch + x];
      const std::uint32_t want = expected.At(x, y);
      if (got == want || ChannelDistance(got, want) <= tolerance) continue;
      std::ostringstream text;
      text << "at (" << x << ", " << y << "): " << std::hex << got << " against "
           << expected.At(x, y);
      return text.str();
    }
  }
  return "";
}

// How many of `pixels` are `value`: a plain loop, which a build without
// optimisation runs many times faster than std::count over the vector.
std::size_t CountOf(const std::vector<std::uint32_t>& pixels, std::uint32_t value) {
  std::size_t count = 0;
  for (const std::uint32_t *p = pixels.data(), *end = p + pixels.size(); p != end; ++p) {
    count += *p == value ? 1 : 0;
  }
  return count;
}

bool WholeScale(const Geometry& g) {
  return g.picture_width % g.source_width == 0 && g.picture_height % g.source_height == 0;
}

// Boxes at every edge and corner, single pixels, boxes partly outside the
// source, the whole frame, and some random ones.
std::vector<PixelRect> TestBoxes(int width, int height, std::mt19937& random) {
  std::vector<PixelRect> boxes = {
      {0, 0, 1, 1},
      {width - 1, 0, 1, 1},
      {0, height - 1, 1, 1},
      {width - 1, height - 1, 1, 1},
      {width / 2, height / 3, 1, 1},
      {0, 5, 3, height - 10},
      {width - 3, 5, 3, 9},
      {7, 0, 20, 2},
      {7, height - 2, 20, 2},
      {-4, -4, 9, 9},
      {width - 5, height - 5, 9, 9},
      {0, 0, width, height},
  };
  for (int i = 0; i < 6; ++i) {
    const int x = static_cast<int>(random() % static_cast<unsigned>(width));
    const int y = static_cast<int>(random() % static_cast<unsigned>(height));
    boxes.push_back(
        {x, y, 1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40)});
  }
  return boxes;
}

class SharpScalerSizes : public ::testing::TestWithParam<Geometry> {};

INSTANTIATE_TEST_SUITE_P(Geometries, SharpScalerSizes, ::testing::ValuesIn(kGeometries),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                           return NameOf(info.param);
                         });

// Within a level of the exact coverage everywhere, and the exact value
// rounded nearly everywhere: the weights are within 1/4096 of their true
// values, so only values within hundredths of a rounding boundary may round
// the other way. Exactly plain replication at whole scales.
TEST_P(SharpScalerSizes, MatchesExactCoverage) {
  const Geometry g = GetParam();
  std::mt19937 random(static_cast<unsigned>(g.picture_width * 7919 + g.picture_height));
  const Frame frame = RandomFrame(g.source_width, g.source_height, random);
  const OutputPalette palette = RandomPalette(random);
  const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
  const Picture picture = ScaleAll(scaler, frame, palette);
  const Picture exact = Reference(frame, palette, g.picture_width, g.picture_height);
  const PixelRect all{0, 0, g.picture_width, g.picture_height};
  if (WholeScale(g)) {
    const Picture replicated = Replication(frame, palette, g.picture_width, g.picture_height);
    EXPECT_EQ(FirstMismatch(exact, replicated.pixels.data(), g.picture_width, all, 0), "");
    EXPECT_EQ(FirstMismatch(replicated, picture.pixels.data(), g.picture_width, all, 0), "");
    return;
  }
  EXPECT_EQ(FirstMismatch(exact, picture.pixels.data(), g.picture_width, all, 1), "");
  const std::array<double, 4> shares = DifferingShares(picture, exact);
  for (std::size_t c = 0; c < 4; ++c) EXPECT_LE(shares[c], 0.03) << "channel " << c;
}

// A box writes exactly its picture rectangle, with the pixels a whole-frame
// scale gives there, through a surface wider than the picture.
TEST_P(SharpScalerSizes, BoxWritesItsRectangleAndNothingElse) {
  const Geometry g = GetParam();
  std::mt19937 random(static_cast<unsigned>(g.picture_width * 31 + g.picture_height));
  const Frame frame = RandomFrame(g.source_width, g.source_height, random);
  const OutputPalette palette = RandomPalette(random);
  const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
  const Picture whole = ScaleAll(scaler, frame, palette);
  constexpr std::uint32_t kUntouched = 0x5AC3A55Cu;
  constexpr int kMargin = 3;
  const int pitch = g.picture_width + 2 * kMargin;
  for (const PixelRect& box : TestBoxes(g.source_width, g.source_height, random)) {
    SCOPED_TRACE(::testing::PrintToString(box));
    std::vector<std::uint32_t> surface(
        static_cast<std::size_t>(pitch) * static_cast<std::size_t>(g.picture_height + 2 * kMargin),
        kUntouched);
    std::uint32_t* out = surface.data() + kMargin * pitch + kMargin;
    const PixelRect rect = scaler.Scale(frame.View(), palette, box, out, pitch);
    ASSERT_EQ(rect, scaler.PictureRectOf(box));
    ASSERT_FALSE(rect.Empty());
    EXPECT_EQ(FirstMismatch(whole, out, pitch, rect, 0), "");
    const auto written =
        static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    EXPECT_EQ(CountOf(surface, kUntouched), surface.size() - written);
  }
}

TEST_P(SharpScalerSizes, FlatFrameStaysExactlyItsColour) {
  const Geometry g = GetParam();
  const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
  for (const std::uint32_t colour : {0xFFFFFFFFu, 0x80FF017Fu, 0x00000001u}) {
    Frame frame{
        g.source_width, g.source_height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(g.source_width * g.source_height), 9)};
    OutputPalette palette{};
    palette.fill(~colour);
    palette[9] = colour;
    const Picture picture = ScaleAll(scaler, frame, palette);
    EXPECT_EQ(CountOf(picture.pixels, colour), picture.pixels.size()) << std::hex << colour;
  }
}

// One axis of a geometry, to test columns and rows with the same code.
struct AxisCase {
  std::string name;
  int source;
  int picture;
  bool rows;
};

std::vector<AxisCase> Axes(const Geometry& g) {
  return {{NameOf(g) + " columns", g.source_width, g.picture_width, false},
          {NameOf(g) + " rows", g.source_height, g.picture_height, true}};
}

// A frame whose source lines along the axis are white where `white` says.
template <class Pick>
Picture LinesPicture(const Geometry& g, const AxisCase& axis, Pick white) {
  Frame frame{
      g.source_width, g.source_height,
      std::vector<std::uint8_t>(static_cast<std::size_t>(g.source_width * g.source_height))};
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) frame.At(x, y) = white(axis.rows ? y : x) ? 1 : 0;
  }
  const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
  return ScaleAll(scaler, frame, BlackAndWhite());
}

// The level of one channel of picture line o along the axis (the picture
// does not vary the other way).
int LineLevel(const Picture& picture, const AxisCase& axis, int o) {
  return static_cast<int>((axis.rows ? picture.At(0, o) : picture.At(o, 0)) & 0xFF);
}

// Scaled up, a source line owns the picture lines where it has more than half
// the weight; there are floor(scale) or ceil(scale) of them for every line.
TEST(SharpScaler, SourceLinesKeepTheirWidthWhenScaledUp) {
  int axes_checked = 0;
  for (const Geometry& g : kGeometries) {
    for (const AxisCase& axis : Axes(g)) {
      if (axis.picture < axis.source) continue;
      SCOPED_TRACE(axis.name);
      ++axes_checked;
      const Picture picture = LinesPicture(g, axis, [](int i) { return i % 2 == 1; });
      std::vector<int> owned(static_cast<std::size_t>(axis.source));
      for (int o = 0; o < axis.picture; ++o) {
        const int lo = static_cast<int>(std::int64_t{o} * axis.source / axis.picture);
        const int hi = static_cast<int>((std::int64_t{o + 1} * axis.source - 1) / axis.picture);
        const bool white_owns = 2 * LineLevel(picture, axis, o) > 255;
        ++owned[static_cast<std::size_t>(white_owns == (lo % 2 == 1) ? lo : hi)];
      }
      const int low = axis.picture / axis.source;
      const int high = (axis.picture + axis.source - 1) / axis.source;
      for (int i = 0; i < axis.source; ++i) {
        const int count = owned[static_cast<std::size_t>(i)];
        EXPECT_TRUE(count == low || count == high) << "line " << i << " owns " << count;
      }
    }
  }
  EXPECT_GT(axes_checked, 10);
}

// Scaled down, a 1-pixel line still shows: it lies at least half inside one
// picture pixel, so that pixel has at least half its share of the weight.
TEST(SharpScaler, ThinLinesSurviveScalingDown) {
  constexpr int kSpacing = 7;  // lines far enough apart to share no picture pixel
  int axes_checked = 0;
  for (const Geometry& g : kGeometries) {
    for (const AxisCase& axis : Axes(g)) {
      if (axis.picture >= axis.source) continue;
      SCOPED_TRACE(axis.name);
      ++axes_checked;
      const double least = 127.5 * axis.picture / axis.source - 1;
      for (int phase = 0; phase < kSpacing; ++phase) {
        const Picture picture = LinesPicture(g, axis, [&](int i) { return i % kSpacing == phase; });
        for (int i = phase; i < axis.source; i += kSpacing) {
          const int begin = static_cast<int>(std::int64_t{i} * axis.picture / axis.source);
          const int end = static_cast<int>((std::int64_t{i + 1} * axis.picture + axis.source - 1) /
                                           axis.source);
          int brightest = 0;
          for (int o = begin; o < end; ++o) {
            brightest = std::max(brightest, LineLevel(picture, axis, o));
          }
          EXPECT_GE(brightest, least) << "line " << i;
        }
      }
    }
  }
  EXPECT_GT(axes_checked, 5);
}

// Rescaling only PictureRectOf(box) after the box changed gives the same
// picture as rescaling the whole changed frame.
TEST(SharpScaler, RedrawingTheRectOfAChangedBoxMatchesAFullRescale) {
  std::mt19937 random(20240607);
  for (int trial = 0; trial < 40; ++trial) {
    const bool title = trial % 3 == 0;
    const Geometry g{title ? 320 : 640, title ? 200 : 480, 40 + static_cast<int>(random() % 2000),
                     30 + static_cast<int>(random() % 1500)};
    SCOPED_TRACE(NameOf(g));
    const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
    Frame frame = RandomFrame(g.source_width, g.source_height, random);
    const OutputPalette palette = RandomPalette(random);
    Picture redrawn = ScaleAll(scaler, frame, palette);
    for (int change = 0; change < 3; ++change) {
      const PixelRect box{static_cast<int>(random() % 660) - 10,
                          static_cast<int>(random() % 500) - 10,
                          1 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 30)};
      for (int y = std::max(box.y, 0); y < std::min(box.y + box.height, frame.height); ++y) {
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.width, frame.width); ++x) {
          frame.At(x, y) = static_cast<std::uint8_t>(random());
        }
      }
      scaler.Scale(frame.View(), palette, box, redrawn.pixels.data(), redrawn.width);
    }
    const Picture full = ScaleAll(scaler, frame, palette);
    EXPECT_EQ(FirstMismatch(full, redrawn.pixels.data(), redrawn.width,
                            {0, 0, redrawn.width, redrawn.height}, 0),
              "");
  }
}

struct RectCase {
  Geometry geometry;
  PixelRect box;
  PixelRect expected;
};

TEST(SharpScaler, PictureRectOfCoversExactlyThePixelsTheBoxTouches) {
  const RectCase cases[] = {
      {{640, 480, 1280, 960}, {10, 20, 3, 4}, {20, 40, 6, 8}},
      {{640, 480, 1440, 1080}, {1, 1, 1, 1}, {2, 2, 3, 3}},       // 2.25 to 4.5 each way
      {{640, 480, 1440, 1080}, {0, 0, 4, 4}, {0, 0, 9, 9}},       // boundaries on whole pixels
      {{640, 480, 200, 150}, {3, 0, 1, 1}, {0, 0, 2, 1}},         // column 3 straddles 3.2
      {{320, 200, 1280, 960}, {0, 5, 1, 1}, {0, 24, 4, 5}},       // row 5 is 24 to 28.8
      {{640, 480, 1280, 960}, {-5, -5, 10, 10}, {0, 0, 10, 10}},  // clipped to the source
      {{640, 480, 1280, 960}, {630, 470, 50, 50}, {1260, 940, 20, 20}},
      {{640, 480, 1290, 967}, {0, 0, 640, 480}, {0, 0, 1290, 967}},
      {{640, 480, 1280, 960}, {700, 0, 5, 5}, {}},  // outside
      {{640, 480, 1280, 960}, {5, 5, 0, 3}, {}},    // empty
      {{640, 480, 1280, 960}, {5, 5, 3, -1}, {}},
  };
  for (const RectCase& c : cases) {
    const Geometry& g = c.geometry;
    const SharpScaler scaler(g.source_width, g.source_height, g.picture_width, g.picture_height);
    EXPECT_EQ(scaler.PictureRectOf(c.box), c.expected)
        << NameOf(g) << " box " << ::testing::PrintToString(c.box);
  }
}

struct FitCase {
  int surface_width;
  int surface_height;
  PixelRect expected;
};

TEST(FitPicture, LargestCentredFourByThree) {
  const FitCase cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1600, 960, {160, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {800, 400, {133, 0, 533, 400}},
      {640, 600, {0, 60, 640, 480}},
      {1000, 1000, {0, 125, 1000, 750}},
      {641, 481, {0, 0, 641, 480}},
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {}},
      {640, 0, {}},
      {-3, 10, {}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitPicture(c.surface_width, c.surface_height), c.expected)
        << c.surface_width << "x" << c.surface_height;
  }
}

}  // namespace
}  // namespace ormen
