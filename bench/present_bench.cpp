// What showing one 640x480 frame costs: the frame buffer through the colour
// registers alone, and with the window's texture upload and render on SDL's
// windowless video drivers (skipped where a driver cannot start).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "platform/sdl_window.h"

namespace ormen {
namespace {

// A screen like the game's: the playfield's frame, a snake, some text.
void DrawScene(Display& display) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.DrawBoxOutline(38, 74, 352, 380, 5);
  display.FillBox(356, 74, 610, 380, 5);
  for (int i = 0; i < 30; ++i) {
    const auto x = static_cast<std::int16_t>(60 + 9 * i);
    display.FillBox(x, 191, static_cast<std::int16_t>(x + 8), 199,
                    static_cast<std::int16_t>(10 + i % 5));
  }
  display.SetColour(15);
  display.SetTextCursor(28, 2);
  display.PrintText(Cp437("Tryck på valfri tangent"));
}

void BM_RenderArgb(benchmark::State& state) {
  HeadlessDisplay display;
  DrawScene(display);
  std::vector<std::uint32_t> argb(640 * 480);
  for (auto _ : state) {
    display.RenderArgb(argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_RenderArgb);

// `changing`: every frame has a new colour register value, as in a fade, so
// each one is rendered, uploaded and drawn; otherwise the frame stays the same
// and the window finds that out and skips it, as in an idle menu.
void PresentOn(benchmark::State& state, const char* driver, bool changing) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError((std::string("no ") + driver + " video: " + SDL_GetError()).c_str());
    return;
  }
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::Open(error);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SkipWithError(error.c_str());
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(SDL_GetRenderer(window->Window()), &info);
  int width = 0, height = 0;
  SDL_GetWindowSize(window->Window(), &width, &height);
  state.SetLabel(std::string(info.name) + " renderer, window " + std::to_string(width) + "x" +
                 std::to_string(height));

  HeadlessDisplay display;
  DrawScene(display);
  window->Present(display);
  std::uint8_t level = 0;
  for (auto _ : state) {
    if (changing) display.WriteColourRegister(5, level++, 0, 42);
    window->Present(display);
  }
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK_CAPTURE(PresentOn, dummy_changing, "dummy", true);
BENCHMARK_CAPTURE(PresentOn, dummy_unchanged, "dummy", false);
BENCHMARK_CAPTURE(PresentOn, offscreen_changing, "offscreen", true);
BENCHMARK_CAPTURE(PresentOn, offscreen_unchanged, "offscreen", false);

}  // namespace
}  // namespace ormen

BENCHMARK_MAIN();
