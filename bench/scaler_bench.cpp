// What the window's CPU scaling costs: a whole frame converted through the
// palette and scaled (whole, fractional and title-mode sizes), and the small
// box that one game tick changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/window/sharp_scaler.h"

namespace ormen {
namespace {

// Random colour indices of the 16 in play, and a palette of made-up colours.
struct Scene {
  std::vector<std::uint8_t> pixels;
  OutputPalette palette{};
  IndexedFrame frame;

  Scene(int width, int height) : pixels(static_cast<std::size_t>(width * height)) {
    std::mt19937 random(42);
    for (std::uint8_t& pixel : pixels) pixel = static_cast<std::uint8_t>(random() % 16);
    for (std::uint32_t& entry : palette) entry = 0xFF000000u | (random() & 0x00FFFFFFu);
    frame = {pixels, width, height};
  }
};

void ScaleBox(benchmark::State& state, int source_width, int source_height, int picture_width,
              int picture_height, PixelRect box) {
  const Scene scene(source_width, source_height);
  const SharpScaler scaler(source_width, source_height, picture_width, picture_height);
  std::vector<std::uint32_t> surface(static_cast<std::size_t>(picture_width * picture_height));
  for (auto _ : state) {
    const PixelRect rect =
        scaler.Scale(scene.frame, scene.palette, box, surface.data(), picture_width);
    benchmark::DoNotOptimize(rect);
    benchmark::ClobberMemory();
  }
  const PixelRect rect = scaler.PictureRectOf(box);
  state.SetItemsProcessed(state.iterations() * rect.width * rect.height);
}

constexpr PixelRect kFull640{0, 0, 640, 480};
constexpr PixelRect kFull320{0, 0, 320, 200};
// One playfield cell and the piece of a text line next to it.
constexpr PixelRect kTickBox{301, 187, 20, 20};

BENCHMARK_CAPTURE(ScaleBox, full_3x_1920x1440, 640, 480, 1920, 1440, kFull640)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, full_2x_1280x960, 640, 480, 1280, 960, kFull640)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, full_2_25x_1440x1080, 640, 480, 1440, 1080, kFull640)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, full_title_1280x960, 320, 200, 1280, 960, kFull320)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, full_0_83x_533x400, 640, 480, 533, 400, kFull640)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, tick_box_2x, 640, 480, 1280, 960, kTickBox)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleBox, tick_box_2_25x, 640, 480, 1440, 1080, kTickBox)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ormen

BENCHMARK_MAIN();
