/*
 * Answers questions about a window by asking the X server past SDL. Both functions first get the X
 * display from SDL, and fall back to SDL's size, or to true, when the build has no X11 or the
 * window runs on another video driver.
 */
#include "platform/sdl/sdl_real_size.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace ormen {

WindowSize RealWindowSize(SDL_Window* window) {
  WindowSize size;
  SDL_GetWindowSize(window, &size.width, &size.height);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads this version to learn the layout of the struct, so it must be filled in before the
  // call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0)
      size = {attributes.width, attributes.height};
  }
#endif
  return size;
}

bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    ::Display* x = info.info.x11.display;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;  // no client ever named it
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Xlib can return an allocated buffer that holds no items, so the count is checked as well,
    // and the buffer is freed whether or not the property was found.
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &left, &data) == Success &&
                       data != nullptr && items == 1;
    if (data != nullptr) XFree(data);
    return found;
  }
#else
  (void)window;
#endif
  return true;
}

}  // namespace ormen
