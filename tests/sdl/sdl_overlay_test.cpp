// The window's cards over the game's picture: the help of F1, a paused
// playback's "Paus", a save's wait for another game's and what F2 did, drawn over the picture and
// never into the frame buffer. While the help shows, the game's frames stand still, and any key
// closes it without reaching the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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

// The cards the game asks for, a paused playback's "Paus" and a save's wait
// for another game's, drawn over the picture as the game's frame is held.
TEST(SdlOverlay, TheGamesCardsShowOverThePicture) {
  const struct {
    const char* label;
    OverlayCard card;
    void (Display::*show)(bool);
  } cases[] = {
      {"pause", PauseCard(), &Display::ShowPause},
      {"a save's wait", SaveWaitCard(), &Display::ShowSaveWait},
  };
  SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  for (int i = 0; i < 5; ++i) display.WaitVerticalRetrace();
  SDL_Surface* surface = SDL_GetWindowSurface(display.Window());
  ASSERT_NE(surface, nullptr);
  const std::vector<std::uint8_t> frame_before = FrameCopy(display);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int x = c.card.place.x;
    const int y = c.card.place.y + c.card.place.height / 2;
    for (const bool shown : {true, false, true, false}) {
      SCOPED_TRACE(shown);
      (display.*c.show)(shown);
      display.HoldFrame();
      EXPECT_EQ(SurfaceRgb(surface, x, y), shown ? kFrameYellow : 0u);
      EXPECT_EQ(SurfaceRgb(surface, x + 5, c.card.place.y + 5), shown ? kCardBlue : 0u);
    }
  }
  EXPECT_EQ(FrameCopy(display), frame_before);
}

// Whether the window (at scale 1: the picture's pixels are the window's)
// shows `card`, each pixel in its colour.
bool CardShown(SDL_Surface* surface, const OverlayCard& card) {
  constexpr std::uint32_t kColours[] = {kCardBlue, 0xFFFFFF, kFrameYellow, 0xAAAACC};
  for (int y = 0; y < card.place.height; ++y)
    for (int x = 0; x < card.place.width; ++x)
      if (SurfaceRgb(surface, card.place.x + x, card.place.y + y) != kColours[card.At(x, y)])
        return false;
  return true;
}

// F2 says for about a second what it did: sound on when a device opened
// (SDL's disk driver plays into a file), no sound device when none did (a
// driver that is not there), and sound off.
TEST(SdlOverlay, F2SaysWhatItDidForAboutASecond) {
  struct Case {
    const char* driver;
    SoundState on;
  };
  const char* old_driver = std::getenv("SDL_AUDIODRIVER");
  const std::string kept_driver = old_driver != nullptr ? old_driver : "";
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  for (const Case& c :
       {Case{"disk", SoundState::On}, Case{"no-such-driver", SoundState::NoDevice}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    SdlDisplay display(WindowOptions{.fullscreen = false, .scale = 1});
    display.SetVideoMode(VideoMode::Mode640x480x16);
    for (int i = 0; i < 5; ++i) display.WaitVerticalRetrace();
    SDL_Surface* surface = SDL_GetWindowSurface(display.Window());
    ASSERT_NE(surface, nullptr);
    const std::vector<std::uint8_t> frame_before = FrameCopy(display);
    const OverlayCard on = SoundCard(c.on);
    const OverlayCard off = SoundCard(SoundState::Off);
    EXPECT_FALSE(CardShown(surface, on));
    PushKey(SDL_SCANCODE_F2);
    display.WaitVerticalRetrace();  // takes the key
    display.WaitVerticalRetrace();
    EXPECT_TRUE(display.SoundOn());
    EXPECT_TRUE(CardShown(surface, on));
    PushKey(SDL_SCANCODE_F2);
    display.WaitVerticalRetrace();
    display.WaitVerticalRetrace();
    EXPECT_FALSE(display.SoundOn());
    EXPECT_TRUE(CardShown(surface, off));
    for (long i = 1; i < kSoundCardFrames; ++i) display.WaitVerticalRetrace();
    EXPECT_TRUE(CardShown(surface, off)) << "its last frame";
    display.WaitVerticalRetrace();
    EXPECT_FALSE(CardShown(surface, off)) << "gone after its frames";
    EXPECT_EQ(SurfaceRgb(surface, off.place.x, off.place.y), 0u);
    EXPECT_EQ(FrameCopy(display), frame_before) << "never drawn into the frame buffer";
  }
  if (old_driver != nullptr)
    setenv("SDL_AUDIODRIVER", kept_driver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
}  // namespace ormen
