#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/window/window_fit.h"
#include "platform/window/window_icon.h"

namespace ormen {

namespace {

SDL_Window* CreateWindow(const std::string& title, const WindowFit& fit) {
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fit.width,
                          fit.height, SDL_WINDOW_RESIZABLE);
}

// The screen less its panels, where the window opens; empty when unknown.
SDL_Rect UsableArea() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) return usable;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
    return {0, 0, mode.w, mode.h};
  return {};
}

// A window manager tells a new window's frame once it has taken the window
// on (SDL reads it from its events): waited for this long at most.
constexpr Uint64 kFrameWaitMs = 300;

// The window manager's frame around an open window: as the window manager
// tells it, none without a window manager, and the allowance when a window
// manager does not tell it.
Decorations DecorationsOf(SDL_Window* window) {
  const Uint64 until = SDL_GetTicks64() + kFrameWaitMs;
  for (;;) {
    int top = 0, left = 0, bottom = 0, right = 0;
    const bool told = SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0;
    if (told && (top != 0 || left != 0 || bottom != 0 || right != 0))
      return {left, right, top, bottom};
    if (!told) return kDecorationAllowance;
    if (!WindowManagerRuns(window)) return {};
    if (SDL_GetTicks64() >= until) return kDecorationAllowance;
    SDL_PumpEvents();  // the events stay queued for the display
    SDL_Delay(5);
  }
}

// Puts the window with its frame in the middle of the usable area.
void Centre(SDL_Window* window, const SDL_Rect& usable, const Decorations& frame) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const int outer_width = width + frame.left + frame.right;
  const int outer_height = height + frame.top + frame.bottom;
  SDL_SetWindowPosition(window, usable.x + std::max(0, (usable.w - outer_width) / 2) + frame.left,
                        usable.y + std::max(0, (usable.h - outer_height) / 2) + frame.top);
}

// The window's size where the screen's size is unknown: what was asked, else 1x.
WindowFit UnfittedWindow(const WindowOptions& options) {
  if (options.scale > 0)
    return {static_cast<int>(SdlWindow::kLogicalWidth * options.scale),
            static_cast<int>(SdlWindow::kLogicalHeight * options.scale), ""};
  if (options.width > 0 && options.height > 0) return {options.width, options.height, ""};
  return {SdlWindow::kLogicalWidth, SdlWindow::kLogicalHeight, ""};
}

void SetIcon(SDL_Window* window) {
  constexpr int kScale = 4;
  std::vector<std::uint32_t> pixels = WindowIconArgb(kScale);
  const int size = kWindowIconSize * kScale;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // a window without an icon still plays
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void Fill(const Canvas& canvas, std::uint32_t pixel) {
  for (int y = 0; y < canvas.height; ++y)
    std::fill_n(canvas.pixels + y * canvas.pitch, canvas.width, pixel);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error, WindowPath path,
                                           WindowOptions options) {
  const SDL_Rect usable_rect = UsableArea();
  const ScreenArea usable{usable_rect.w, usable_rect.h};
  const WindowAsk ask{.scale = options.scale, .width = options.width, .height = options.height};
  WindowFit fit =
      usable.width > 0 ? FitWindow(usable, kDecorationAllowance, ask) : UnfittedWindow(options);
  // The window's own surface, not one that SDL keeps in an OpenGL texture:
  // the game scales on the CPU and pushes only what changed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  SDL_Window* window = CreateWindow(options.title, fit);
  if (window == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  // Once the window is on the screen its frame is known: fitted again to it.
  if (usable.width > 0) {
    const Decorations decorations = DecorationsOf(window);
    if (decorations != kDecorationAllowance) {
      const WindowFit refit = FitWindow(usable, decorations, ask);
      if (refit.width != fit.width || refit.height != fit.height)
        SDL_SetWindowSize(window, refit.width, refit.height);
      fit = refit;
    }
    Centre(window, usable_rect, decorations);
  }
  if (!fit.note.empty()) std::fprintf(stderr, "ormen: %s\n", fit.note.c_str());
  std::unique_ptr<WindowOutput> output;
  if (path == WindowPath::Surface) {
    std::string why;
    output = MakeSurfaceOutput(window, why);
    if (!output) {
      std::fprintf(stderr,
                   "ormen: the window has no surface of its own (%s); drawing through "
                   "SDL's renderer instead\n",
                   why.c_str());
      // A window that once had a surface is not given a renderer: start again.
      SDL_DestroyWindow(window);
      window = CreateWindow(options.title, fit);
      if (window == nullptr) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
      }
      path = WindowPath::Renderer;
    }
  }
  if (path == WindowPath::Renderer) {
    output = MakeRendererOutput(window, error);
    if (!output) {
      SDL_DestroyWindow(window);
      return nullptr;
    }
  }
  SetIcon(window);
  SDL_SetWindowMinimumSize(window, kLogicalWidth / 2, kLogicalHeight / 2);
  SDL_StartTextInput();
  std::unique_ptr<SdlWindow> opened(new SdlWindow(window, path, std::move(output)));
  SDL_GetWindowSize(window, &opened->opened_width_, &opened->opened_height_);
  if (options.fullscreen) opened->ToggleFullscreen();
  opened->ShowBlack();
  return opened;
}

void SdlWindow::ShowBlack() {
  // The first time pixels are written to a new surface and pushed, both the
  // game and the X server take its memory into use, tens of milliseconds at
  // 2x; done here, before the frame clock starts, the first frames come on
  // time.
  Canvas canvas;
  if (!output_->Begin(canvas)) return;
  Fill(canvas, output_->MapRgb(0, 0, 0));
  const SDL_Rect whole{0, 0, canvas.width, canvas.height};
  output_->Push({&whole, 1});
}

SdlWindow::SdlWindow(SDL_Window* window, WindowPath path, std::unique_ptr<WindowOutput> output)
    : window_(window),
      path_(path),
      output_(std::move(output)),
      picture_([this](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return output_->MapRgb(red, green, blue);
      }) {}

SdlWindow::~SdlWindow() {
  output_.reset();
  SDL_DestroyWindow(window_);
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!fullscreen) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  Invalidate();
}

WindowEndState SdlWindow::EndState() const {
  WindowEndState state;
  state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (state.fullscreen) {
    state.width = windowed_width_;
    state.height = windowed_height_;
  } else {
    SDL_GetWindowSize(window_, &state.width, &state.height);
  }
  state.resized = state.width != opened_width_ || state.height != opened_height_;
  return state;
}

bool SdlWindow::Present(Display& display) {
  if (display.CurrentMode() == VideoMode::TextScreen) return false;
  Canvas canvas;
  if (!output_->Begin(canvas)) return false;
  if (!size_known_) {
    real_size_ = RealWindowSize(window_);
    size_known_ = true;
  }
  // The surface may be larger than the window really is: draw for the window.
  canvas.width = std::min(canvas.width, real_size_.width);
  canvas.height = std::min(canvas.height, real_size_.height);
  // A canvas of another size is drawn whole (the picture sees to that), and
  // the window's real size is taken anew at the next Present.
  if (canvas.width != canvas_width_ || canvas.height != canvas_height_) {
    canvas_width_ = canvas.width;
    canvas_height_ = canvas.height;
    size_known_ = false;
  }
  const std::vector<PixelRect>& drawn = picture_.Present(display, canvas);
  if (drawn.empty()) return false;
  pushed_.clear();
  for (const PixelRect& rect : drawn)
    pushed_.push_back(SDL_Rect{rect.x, rect.y, rect.width, rect.height});
  output_->Push(pushed_);
  return true;
}

}  // namespace ormen
