// The game's window: the Display's frame buffer shown through its colour
// registers, 640x480 logical pixels at a whole scale, kept 4:3 with black
// bars when the window is resized or fullscreen. The 320x200 mode fills the
// same 4:3 area.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace ormen {

class SdlWindow {
 public:
  static constexpr int kLogicalWidth = 640;
  static constexpr int kLogicalHeight = 480;

  // Opens the window (SDL video must be initialised). Null, with the reason
  // in `error`, when no window or renderer can be made.
  static std::unique_ptr<SdlWindow> Open(std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows the display's frame. A frame with the same pixels, colour
  // registers and mode as the one last shown is skipped (a game idling in a
  // menu redraws nothing), unless Invalidate() was called. True when drawn.
  bool Present(const Display& display);
  // The window's contents were lost or resized: the next Present draws.
  void Invalidate() { invalid_ = true; }
  void ToggleFullscreen();

  SDL_Window* Window() const { return window_; }

  // The largest whole scale at which 640x480 fits into a usable area.
  static int ScaleFor(int usable_width, int usable_height);

 private:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer);
  SDL_Texture* TextureFor(int width, int height);  // null when none can be made
  bool Unchanged(const Display& display) const;
  void Remember(const Display& display);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;  // of texture_width_ x texture_height_
  int texture_width_ = 0;
  int texture_height_ = 0;
  std::vector<std::uint32_t> argb_;  // when the texture's rows are padded

  bool invalid_ = true;
  VideoMode shown_mode_ = VideoMode::TextScreen;
  std::vector<std::uint8_t> shown_pixels_;
  std::array<Rgb, 256> shown_registers_{};
};

}  // namespace ormen
