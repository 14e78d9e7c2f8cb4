// The game's window: the Display's frame shown through its colour registers
// in the largest 4:3 area of the window, centred between bars of colour 0's
// colour (as a VGA shows its border: a fade darkens them too), scaled
// sharply at any size (platform/window/sharp_scaler.h). Each frame only what changed
// since the frame last shown is converted, scaled and pushed to the screen;
// an unchanged frame costs a comparison and nothing else. The 320x200 mode
// fills the same 4:3 area. The picture is drawn as every backend draws it
// (platform/window/window_picture.h); this window gives it its surface and
// pushes what it drew.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "platform/sdl/sdl_real_size.h"
#include "platform/sdl/sdl_window_output.h"
#include "platform/window/overlay_card.h"
#include "platform/window/window_picture.h"

namespace ormen {

// How the window reaches the screen: its own surface, or SDL's renderer
// where it has no surface.
enum class WindowPath { Surface, Renderer };

// How the window first opens: fullscreen on the desktop's mode or not, and
// as a window of `scale` times 640x480, or else of width x height, or else
// the largest 4:3 window that fits the screen (platform/window/window_fit.h;
// never larger than the screen's usable area); and its title (UTF-8).
struct WindowOptions {
  bool fullscreen = false;
  double scale = 0;
  int width = 0;
  int height = 0;
  std::string title = "Ormen";
  bool sound = false;  // the game's sounds on at the start (F2 toggles them)
};

// The window as the program ends: its size out of fullscreen, whether the
// player changed that size since it opened, and whether it is fullscreen.
struct WindowEndState {
  int width = 0;
  int height = 0;
  bool resized = false;
  bool fullscreen = false;
};

class SdlWindow {
 public:
  static constexpr int kLogicalWidth = 640;
  static constexpr int kLogicalHeight = 480;

  // Opens the window (SDL video must be initialised) on `path`; a window
  // that cannot have its surface falls back to the renderer and says so once
  // on standard error, as a scale that does not fit the screen is told. Null,
  // with the reason in `error`, when no window can be made.
  static std::unique_ptr<SdlWindow> Open(std::string& error, WindowPath path = WindowPath::Surface,
                                         WindowOptions options = {});
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows what changed of the display's frame since the last Present: the
  // whole window after Invalidate(), a mode change or a change of the
  // window's size. True when anything was pushed.
  bool Present(Display& display);
  // The window's contents were lost or its size changed: the next Present
  // takes the window's size anew and draws all of it.
  void Invalidate() {
    picture_.Invalidate();
    size_known_ = false;
  }
  void ToggleFullscreen();
  // A card shown over the picture from the next Present on (null: none);
  // it must outlive its use. The frame buffer is never drawn on.
  void SetOverlay(const OverlayCard* card) {
    if (card == picture_.Overlay()) return;
    picture_.SetOverlay(card);
    Invalidate();
  }
  WindowEndState EndState() const;

  SDL_Window* Window() const { return window_; }
  WindowPath Path() const { return path_; }
  // The window rectangles the last Present that pushed anything pushed; one
  // rectangle of the whole window when it pushed all of it.
  const std::vector<SDL_Rect>& LastPushed() const { return pushed_; }

 private:
  SdlWindow(SDL_Window* window, WindowPath path, std::unique_ptr<WindowOutput> output);
  void ShowBlack();

  SDL_Window* window_;
  WindowPath path_;
  std::unique_ptr<WindowOutput> output_;
  WindowPicture picture_;  // draws with output_'s colours
  bool size_known_ = false;
  WindowSize real_size_;  // as the screen has it, when size_known_
  int canvas_width_ = 0;  // of the canvas last drawn
  int canvas_height_ = 0;
  int opened_width_ = 0;
  int opened_height_ = 0;
  int windowed_width_ = 0;  // the size out of fullscreen, kept while fullscreen
  int windowed_height_ = 0;
  std::vector<SDL_Rect> pushed_;
};

}  // namespace ormen
