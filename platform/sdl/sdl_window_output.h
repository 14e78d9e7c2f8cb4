// Where the window's pixels are drawn before they reach the screen. Two ways:
// the window's own surface (shared memory with the X server; only the pushed
// rectangles are copied, and no OpenGL driver is loaded), and SDL's renderer,
// for where no window surface can be had (the whole window is drawn from a
// streaming texture each time something changed).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/window/canvas.h"

namespace ormen {

class WindowOutput {
 public:
  virtual ~WindowOutput() = default;
  // The canvas at the window's size as it is now; false when there is none
  // (a minimised window may have none for a moment).
  virtual bool Begin(Canvas& canvas) = 0;
  // The canvas pixel of a colour.
  virtual std::uint32_t MapRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const = 0;
  // Shows the rectangles of the canvas.
  virtual void Push(std::span<const SDL_Rect> rects) = 0;
};

// Null, with the reason in `error`, when the window has no 32-bit surface.
std::unique_ptr<WindowOutput> MakeSurfaceOutput(SDL_Window* window, std::string& error);
// Null, with the reason in `error`, when no renderer can be made.
std::unique_ptr<WindowOutput> MakeRendererOutput(SDL_Window* window, std::string& error);

}  // namespace ormen
