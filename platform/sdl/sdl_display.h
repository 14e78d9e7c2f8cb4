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
#include "platform/window/window_keys.h"

namespace ormen {

class SdlDisplay : public Display {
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
  // The last line the text screen showed on the terminal ("" if none): what
  // a program that ends before its window opens last said.
  const std::string& LastTerminalLine() const { return last_terminal_line_; }
  // Whether the window showed a fatal stop's message until the player's key.
  bool FatalStopAnswered() const { return fatal_stop_answered_; }
  // Whether the help card (F1) shows over the picture: the game's frames
  // stand still until any key closes it.
  bool HelpShown() const { return help_shown_; }
  // Whether a key the window collected waits to be read.
  using Display::KeyWaiting;
  // Whether the player has sound on (F2 toggles it); on without an audio
  // device it plays nothing.
  bool SoundOn() const { return sound_on_; }
  // Sound on or off: opens or closes the audio device.
  void SetSound(bool on);

 protected:
  void NextFrame() override;
  double ClockSeconds() override;
  void TerminalLine(const std::string& utf8_line) override;
  void WaitAfterFatalStop() override;
  void ModeChanged() override;
  void SoundAnnounced(SoundEvent event, long frame) override;

 private:
  void PumpEvents();
  void OnKeyPress(const SDL_KeyboardEvent& key);
  void OnWindowEvent(const SDL_WindowEvent& event);
  // The window's card over the picture as things stand: the help, "Paus" or none.
  void ShowOverlay();
  // A frame shown and the events taken; true when the window asks for the end.
  bool ShowAndPump();

  bool sdl_started_ = false;
  bool video_started_ = false;
  std::string video_error_;
  WindowOptions window_options_;
  std::string last_terminal_line_;
  std::unique_ptr<SdlWindow> window_;
  bool sound_on_ = false;
  std::unique_ptr<SdlAudio> audio_;  // while sound is on and a device opened
  FrameClock clock_;

  // What the last PumpEvents saw.
  bool key_pressed_ = false;
  bool close_requested_ = false;
  bool fatal_stop_answered_ = false;
  WindowKeys window_keys_;  // F1's help, Alt+Enter, F2
  // What window_keys_ says of the help, for a test's watcher thread.
  std::atomic<bool> help_shown_{false};
  const OverlayCard help_card_ = HelpCard();
  const GameCards game_cards_;
  std::int64_t last_alt_f4_ns_ = 0;  // when Alt+F4 last came as a key press

  // The gamepads' keys go as the keyboard's: only to the window with the
  // keyboard focus (in the background they would end the pause a focus loss
  // made), and a held direction's repeat, like a held key's, is no new press.
  SdlGamepads gamepads_{[this](const Text& key, bool repeat) {
    if (Window() != nullptr && SDL_GetKeyboardFocus() != Window()) return;
    // A button closes the help and goes no further.
    const bool to_game = window_keys_.OnPadKey(repeat);
    help_shown_ = window_keys_.HelpShown();
    if (!to_game) return;
    PushKey(key);
    if (!repeat) key_pressed_ = true;
  }};
};

}  // namespace ormen
