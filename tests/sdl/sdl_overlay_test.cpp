// The window's cards over the game's picture: the help of F1 and a paused
// playback's "Paus", drawn over the picture and never into the frame buffer.
// While the help shows, the game's frames stand still, and any key closes it
// without reaching the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_display.h"
#include "platform/window/overlay_card.h"
#include "tests/sdl/sdl_events.h"

namespace ormen {
namespace {

void PushKey(SDL_Scancode scancode, const char* text = nullptr) {
  testing::PushKeyDown(scancode);
  if (text != nullptr) testing::PushTextInput(text);
}

using testing::SurfaceRgb;

constexpr std::uint32_t kFrameYellow = 0xFFCC00;
constexpr std::uint32_t kCardBlue = 0x000060;

std::vector<std::uint8_t> FrameCopy(const SdlDisplay& display) {
  const auto frame = display.FrameBuffer();
  return {frame.begin(), frame.end()};
}

TEST(SdlOverlay, F1ShowsTheHelpTheFramesStandStillAndAKeyClosesIt) {
  SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 10; ++i) display.WaitVerticalRetrace();
  SDL_Surface* surface = SDL_GetWindowSurface(display.Window());
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->w, 640);
  const OverlayCard card = HelpCard();
  const int frame_x = card.place.x;  // the card's frame at 1x: its left edge
  const int frame_y = card.place.y + card.place.height / 2;
  const int inside_x = card.place.x + 5;  // within the padding: the card's ground
  const int inside_y = card.place.y + 5;
  EXPECT_EQ(SurfaceRgb(surface, frame_x, frame_y), 0u) << "black before";
  const std::vector<std::uint8_t> frame_before = FrameCopy(display);

  struct Seen {
    std::atomic<bool> shown{false};
    std::atomic<long> frames_while_shown{-1};
    std::atomic<std::uint32_t> frame_pixel{0}, inside_pixel{0};
  } seen;
  std::thread watcher([&] {
    for (int i = 0; i < 500 && !display.HelpShown(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen.shown = display.HelpShown();
    const long at_open = display.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // 30 frames' time
    seen.frames_while_shown = display.Frame() - at_open;
    seen.frame_pixel = SurfaceRgb(surface, frame_x, frame_y);
    seen.inside_pixel = SurfaceRgb(surface, inside_x, inside_y);
    PushKey(SDL_SCANCODE_A, "a");  // closes the help, and no more
  });
  PushKey(SDL_SCANCODE_F1);
  for (int i = 0; i < 3; ++i) display.WaitVerticalRetrace();  // stands in the first while shown
  watcher.join();
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.frames_while_shown, 0) << "the game's frames stood still";
  EXPECT_EQ(seen.frame_pixel, kFrameYellow);
  EXPECT_EQ(seen.inside_pixel, kCardBlue);
  EXPECT_FALSE(display.HelpShown());
  EXPECT_FALSE(display.KeyWaiting()) << "neither F1 nor the closing key reached the game";
  EXPECT_EQ(FrameCopy(display), frame_before) << "never drawn into the frame buffer";
  EXPECT_EQ(SurfaceRgb(surface, frame_x, frame_y), 0u) << "the picture again once it closed";
}

TEST(SdlOverlay, APausedPlaybackShowsPausOverThePicture) {
  SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 5; ++i) display.WaitVerticalRetrace();
  SDL_Surface* surface = SDL_GetWindowSurface(display.Window());
  ASSERT_NE(surface, nullptr);
  const OverlayCard card = PauseCard();
  const int x = card.place.x;
  const int y = card.place.y + card.place.height / 2;
  const std::vector<std::uint8_t> frame_before = FrameCopy(display);
  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown);
    display.ShowPause(shown);
    display.HoldFrame();
    EXPECT_EQ(SurfaceRgb(surface, x, y), shown ? kFrameYellow : 0u);
    EXPECT_EQ(SurfaceRgb(surface, x + 5, card.place.y + 5), shown ? kCardBlue : 0u);
  }
  EXPECT_EQ(FrameCopy(display), frame_before);
}

}  // namespace
}  // namespace ormen
