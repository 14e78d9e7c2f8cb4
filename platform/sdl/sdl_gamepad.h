// The gamepads, through SDL's game controller API, as the game's keys: the
// d-pad and the left stick are the arrow keys (repeating while held, as the
// keyboard's do), A and Start are Enter, B is Esc and X is Tab. Every
// controller counts, those present at the start and those plugged in later.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/machine/text.h"
#include "platform/window/gamepad_repeat.h"

namespace ormen {

class SdlGamepads {
 public:
  // Where the keys go; `repeat` tells a held direction's repeat from a push.
  using KeySink = std::function<void(const Text& key, bool repeat)>;

  explicit SdlGamepads(KeySink sink) : sink_(std::move(sink)) {}
  // Closes the controllers this opened; SDL's subsystem stays started.
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Starts SDL's game controller subsystem (SDL itself must be started) and
  // opens the controllers already there. False, with SDL's error, when the
  // subsystem cannot start: then there are no gamepads, and nothing else
  // changes.
  bool Start();

  // A controller's event (added, removed, a button, an axis) at `now_ms`
  // (SDL_GetTicks64); other events are ignored.
  void OnEvent(const SDL_Event& event, std::uint64_t now_ms);
  // Once a frame, after the frame's events: the repeats that are due.
  void Repeat(std::uint64_t now_ms);

  // The controllers open now.
  int Count() const { return static_cast<int>(pads_.size()); }

  // The key of a controller button, or the empty text for a button that
  // gives none (the d-pad's come as directions).
  static Text KeyOfButton(SDL_GameControllerButton button);

 private:
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    DpadButtons dpad;
    DirectionRepeat dpad_repeat;
    PadStick stick;  // the left one
  };

  void Open(int device_index);
  void Close(SDL_JoystickID id);
  Pad* Find(SDL_JoystickID id);
  void Give(const PadKey& key);
  // Reads the sticks whose moves wait to be read.
  void SettleSticks(std::uint64_t now_ms);

  KeySink sink_;
  bool started_ = false;
  std::vector<Pad> pads_;
};

}  // namespace ormen
