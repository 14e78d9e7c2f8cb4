// The real window's frame rate and CPU cost: 300 frames that each change one
// pixel (as in play, where every frame paints a line of the head wipe), then
// 300 frames that change nothing (as in a menu or at a question), and one
// second's worth of frames in each video mode. Run it on a desktop, or under
// xvfb-run.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/machine/program_end.h"
#include "platform/sdl/sdl_display.h"

namespace {

void Measure(ormen::Display& display, const char* what, bool changing) {
  constexpr int kFrames = 300;
  const auto wall_start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  for (int frame = 0; frame < kFrames; ++frame) {
    if (changing) {
      display.SetPixel(static_cast<std::int16_t>(100 + frame), 200,
                       static_cast<std::int16_t>(frame % 15 + 1));
    }
    display.WaitVerticalRetrace();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::printf("%s: %d frames in %.3f s (%.1f per second), CPU %.3f s (%.1f %% of a core)\n", what,
              kFrames, wall, kFrames / wall, cpu, 100.0 * cpu / wall);
}

// One second's worth of frames in `mode` (70 in 320x200x256, 60 in the
// others), each changing a pixel: a frame never comes early, and the time
// past one second is how late the frames came on this machine.
void MeasurePace(ormen::Display& display, const char* what, ormen::VideoMode mode, int frames) {
  // The window starts in the text screen; the others are set.
  if (mode != ormen::VideoMode::TextScreen) display.SetVideoMode(mode);
  for (int frame = 0; frame < 30; ++frame) display.WaitVerticalRetrace();
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame) {
    display.SetPixel(static_cast<std::int16_t>(frame), 5, 14);
    display.WaitVerticalRetrace();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("one second of frames in %s: %d frames in %.3f s (%+.1f ms late)\n", what, frames,
              wall, 1000.0 * (wall - 1.0));
}

}  // namespace

int main() {
  ormen::SdlDisplay display;
  const ormen::ProgramResult result = ormen::RunToEnd(display, [&display] {
    MeasurePace(display, "the text screen", ormen::VideoMode::TextScreen, 60);
    display.SetVideoMode(ormen::VideoMode::Mode640x480x16);
    for (int frame = 0; frame < 30; ++frame) display.WaitVerticalRetrace();
    Measure(display, "changing frames", true);
    Measure(display, "unchanged frames", false);
    MeasurePace(display, "640x480x16", ormen::VideoMode::Mode640x480x16, 60);
    MeasurePace(display, "320x200x256", ormen::VideoMode::Mode320x200x256, 70);
  });
  return result.exit_status;
}
