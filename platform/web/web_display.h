// The game's display in a web page: the frame shown on the page's canvas
// through the colour registers (only what changed since the last shown
// frame, scaled sharply to the canvas's device pixels, as the window does),
// the keys, touches and gamepads of the page, the frames paced against the
// browser's monotonic clock, and the sounds through Web Audio. The page's
// modules (web/*.js) hold the canvas and the events; the game reaches it
// through platform/web/web_backend.js.
//
// Each frame: the game's frame wait sleeps to the boundary (the browser runs
// meanwhile: Asyncify), the changed canvas pixels are told to the page,
// which draws them at once (the frame's end), and the page's events are
// taken. Where the picture is at a whole scale, the canvas is drawn 1/k of
// its size and the browser shows it k times larger (WholeShrink). A hidden
// page pauses play as a lost focus does and keeps the settings (a save
// point): a closing tab is hidden first. But a page closed, reloaded or left
// runs no storage write to its end, so the game saves its settings at every
// change here (EndsWithoutNotice).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "platform/web/web_gamepads.h"
#include "platform/window/frame_clock.h"
#include "platform/window/overlay_card.h"
#include "platform/window/sound_synth.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_picture.h"
#include "platform/window/windowed_display.h"

namespace ormen {

struct WebOptions {
  bool sound = false;  // the game's sounds on at the start (F2 toggles them)
  // For tests: the clock's time of day at the start, then running by frames
  // as the headless display's does, so that a run in the page is the same
  // run as ormen-headless --time gives. Negative: the real clock.
  double start_time_of_day = -1;
};

struct PageEvent;

class WebDisplay : public WindowedDisplay {
 public:
  explicit WebDisplay(WebOptions options = {});
  ~WebDisplay() override;

  // Run when the page is hidden, after the settings' save point is asked for.
  void OnHidden(std::function<void()> action) { on_hidden_ = std::move(action); }

 protected:
  // The backend's own parts; the frame's shape is WindowedDisplay's.
  double ClockSeconds() override;
  void ModeChanged() override;
  void SoundAnnounced(SoundEvent event, long frame) override;
  // Told to the page, which offers the game just kept under the name.
  void NameEntered(const std::string& utf8_name) override;
  // Where the page's tests hold the game at a frame: it stands there, shown,
  // until the page lets it go on.
  void AfterFrame() override;
  void WaitToFrameBoundary() override;
  void Present(const OverlayCard* card) override;
  void TakeEvents() override;
  bool WindowOpen() const override { return CurrentMode() != VideoMode::TextScreen; }
  void ToggleFullscreen() override;
  void WriteTerminalLine(const std::string& utf8_line) override;
  // Tells the page of the frame, and of a wait for typed keys.
  void FrameShown() override;
  // The browser ends a page as it likes, and waits for no save.
  bool EndsWithoutNotice() const override { return true; }
  // Whether the browser plays sound at all.
  bool SoundPlays() const override;

 private:
  void OnEvent(const PageEvent& event);
  void OnKeyPress(const PageEvent& event);
  void ResizeCanvas(int width, int height);

  double start_time_of_day_;
  long long clock_ticks_ = 0;  // with a start time: the frames' time, in frame clock ticks
  FrameClock clock_;
  WindowPicture picture_;
  std::vector<std::uint32_t> canvas_;
  int canvas_width_ = 640;
  int canvas_height_ = 480;
  // The canvas is drawn at 1/shrink_ of its size (WholeShrink), found for
  // the frame's size of the source below and the canvas's size.
  int shrink_ = 1;
  int shrink_source_width_ = 0;
  int shrink_source_height_ = 0;
  WebGamepads gamepads_;
  SoundVoices voices_;        // what the page plays on each of its voices
  bool typing_told_ = false;  // what the page was last told of a wait for typed keys
  std::function<void()> on_hidden_;
  double woke_ms_ = 0;  // when the last frame wait ended
  double work_ms_ = 0;  // the game's work between the last two waits
};

// A line for the page's terminal and the browser's console.
void TellPage(const std::string& line);
// The program has ended with `status`; `message` is what the page shows.
void TellPageEnd(int status, const std::string& message);

}  // namespace ormen
