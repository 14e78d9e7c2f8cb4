// The size a window really has on the screen. SDL's own idea of it can be
// wrong: on X without a window manager a fullscreen switch changes the size
// SDL reports (and the surface it makes) but not the window, which nobody
// resizes.
#pragma once

#include <SDL.h>

namespace ormen {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// Asks the X server where the window is an X window (a round trip: ask after
// a size change, not every frame); elsewhere SDL's size.
WindowSize RealWindowSize(SDL_Window* window);

// Whether a window manager runs on the window's screen (on X, one that says
// so as the EWMH rules ask); true where that is not known.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace ormen
