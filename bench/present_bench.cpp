// What showing a 640x480 frame costs: the frame buffer through the colour
// registers alone, finding what changed since the frame last shown, and the
// window's whole presentation (compare, convert, scale, push) on SDL's
// windowless video drivers (skipped where a driver cannot start).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/frame_diff.h"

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

// Finding the changes of a frame: none (a menu), one cell and the score line
// (a tick of play), one colour register used by the playfield (a fade).
enum class Change { None, Tick, Register };

void ApplyChange(Display& display, Change change, std::int16_t step) {
  if (change == Change::Tick) {
    const auto x = static_cast<std::int16_t>(60 + 9 * (step % 30));
    display.FillBox(x, 209, static_cast<std::int16_t>(x + 8), 217,
                    static_cast<std::int16_t>(10 + step % 5));
    display.SetTextCursor(24, 46);
    display.PrintInteger(step);
  } else if (change == Change::Register) {
    display.WriteColourRegister(5, static_cast<std::uint8_t>(step & 63), 0, 42);
  }
}

void BM_FrameDiff(benchmark::State& state, Change change) {
  HeadlessDisplay display;
  DrawScene(display);
  ShownFrame shown;
  shown.Update(display);
  std::int16_t step = 0;
  for (auto _ : state) {
    ApplyChange(display, change, ++step);
    benchmark::DoNotOptimize(shown.Update(display));
  }
}
BENCHMARK_CAPTURE(BM_FrameDiff, unchanged, Change::None);
BENCHMARK_CAPTURE(BM_FrameDiff, tick, Change::Tick);
BENCHMARK_CAPTURE(BM_FrameDiff, register, Change::Register);

// The whole presentation of a frame on a windowless driver: compare, and for
// a changed frame convert, scale and push what changed.
void PresentOn(benchmark::State& state, const char* driver, Change change) {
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
  int width = 0, height = 0;
  SDL_GetWindowSize(window->Window(), &width, &height);
  state.SetLabel(
      std::string(window->Path() == WindowPath::Surface ? "window surface" : "renderer") +
      ", window " + std::to_string(width) + "x" + std::to_string(height));

  HeadlessDisplay display;
  DrawScene(display);
  window->Present(display);
  std::int16_t step = 0;
  for (auto _ : state) {
    ApplyChange(display, change, ++step);
    window->Present(display);
  }
  window.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK_CAPTURE(PresentOn, dummy_unchanged, "dummy", Change::None);
BENCHMARK_CAPTURE(PresentOn, dummy_tick, "dummy", Change::Tick);
BENCHMARK_CAPTURE(PresentOn, dummy_register, "dummy", Change::Register);
BENCHMARK_CAPTURE(PresentOn, offscreen_unchanged, "offscreen", Change::None);
BENCHMARK_CAPTURE(PresentOn, offscreen_tick, "offscreen", Change::Tick);
BENCHMARK_CAPTURE(PresentOn, offscreen_register, "offscreen", Change::Register);

}  // namespace
}  // namespace ormen

BENCHMARK_MAIN();
