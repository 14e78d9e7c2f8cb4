// What the window tests do to and read from a real window: the events a
// player's keyboard and window manager send, pushed into SDL's queue, and the
// colour of a pixel of a window's surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace ormen::testing {

inline void PushKeyDown(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

inline void PushTextInput(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  SDL_PushEvent(&event);
}

inline void PushWindowClose(SDL_Window* window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
  SDL_PushEvent(&event);
}

inline void PushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// The colour a surface holds at a pixel, 0xRRGGBB.
inline std::uint32_t SurfaceRgb(SDL_Surface* surface, int x, int y) {
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                    static_cast<std::size_t>(y) * surface->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + static_cast<std::size_t>(x) * surface->format->BytesPerPixel,
              surface->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace ormen::testing
