// What the game itself costs per frame: the whole program run headless with
// the player bot, start-up, menus and games at Extrem (one tick a frame), so
// every frame draws a tail erase, a head wipe and the score line. The time is
// the game logic and drawing of a frame without showing it.
#include <benchmark/benchmark.h>

#include "app/program.h"
#include "platform/headless/headless_display.h"
#include "tests/support/bot.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

void BM_BotSessionFrame(benchmark::State& state) {
  const long frames = state.range(0);
  long total_frames = 0;
  for (auto _ : state) {
    testing::PlayDir dir;
    dir.Write("namn.dat", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n5\r\n");
    HeadlessDisplay display({.frame_limit = frames});
    testing::PlayerBot bot(display, testing::BotOptions::Everything());
    const ProgramResult result = RunProgram(display);
    total_frames += result.frames;
    benchmark::DoNotOptimize(result.frames);
  }
  state.counters["frame"] = benchmark::Counter(
      static_cast<double>(total_frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BotSessionFrame)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ormen

BENCHMARK_MAIN();
