// The Display for players: a window on the desktop, the keyboard's events as
// the game's keys, and a frame clock of 60 frames a second (70 in the
// 320x200 mode). Until the first graphics mode the text screen is the
// terminal the program was started from; the window opens at that mode.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/display.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/frame_clock.h"
#include "platform/window/overlay_card.h"
#include "platform/window/windowed_display.h"

namespace ormen {

class SdlDisplay : public WindowedDisplay {
 public:
  // Starts SDL's video at once, so that SIGINT and SIGTERM become an orderly
  // end also while the text screen is shown.
  explicit SdlDisplay(WindowOptions window_options = {});
  ~SdlDisplay() override;

  // The window, once the first graphics mode has opened it; else null.
  SDL_Window* Window() const;
  // The window as it is now (its size out of fullscreen, whether the player
  // changed it since it opened, fullscreen), once it has opened.
  std::optional<WindowEndState> WindowEnd() const {
    if (!window_) return std::nullopt;
    return window_->EndState();
  }
  // Sound on or off: opens or closes the audio device; on without an audio
  // device it plays nothing.
  void SetSound(bool on) override;

 protected:
  // The backend's own parts; the frame's shape is WindowedDisplay's.
  double ClockSeconds() override;
  void ModeChanged() override;
  void AfterFrame() override {}
  void SoundAnnounced(SoundEvent event, long frame) override;
  void WaitToFrameBoundary() override;
  void Present(const OverlayCard* card) override;
  void TakeEvents() override;
  bool WindowOpen() const override { return window_ != nullptr; }
  void ToggleFullscreen() override { window_->ToggleFullscreen(); }
  void WriteTerminalLine(const std::string& utf8_line) override;
  bool SoundPlays() const override { return audio_ != nullptr; }

 private:
  void OnKeyPress(const SDL_KeyboardEvent& key);
  void OnWindowEvent(const SDL_WindowEvent& event);

  bool sdl_started_ = false;
  bool video_started_ = false;
  std::string video_error_;
  WindowOptions window_options_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<SdlAudio> audio_;  // while sound is on and a device opened
  FrameClock clock_;
  std::int64_t last_alt_f4_ns_ = 0;  // when Alt+F4 last came as a key press

  // The gamepads' keys go as the keyboard's: only to the window with the
  // keyboard focus (in the background they would end the pause a focus loss
  // made), and a held direction's repeat, like a held key's, is no new press.
  SdlGamepads gamepads_{[this](const Text& key, bool repeat) {
    if (Window() != nullptr && SDL_GetKeyboardFocus() != Window()) return;
    OnPadKey(key, repeat);
  }};
};

}  // namespace ormen
