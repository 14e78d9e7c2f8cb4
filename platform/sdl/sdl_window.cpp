#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>

#include "platform/window/window_icon.h"

namespace ormen {

namespace {

SDL_Window* CreateWindow(const std::string& title, int scale) {
  return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                          SdlWindow::kLogicalWidth * scale, SdlWindow::kLogicalHeight * scale,
                          SDL_WINDOW_RESIZABLE);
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

int SdlWindow::ScaleFor(int usable_width, int usable_height) {
  return std::max(1, std::min(usable_width / kLogicalWidth, usable_height / kLogicalHeight));
}

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error, WindowPath path,
                                           WindowOptions options) {
  int scale = options.scale > 0 ? options.scale : 1;
  SDL_Rect usable{};
  if (options.scale <= 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = ScaleFor(usable.w, usable.h);
  // The window's own surface, not one that SDL keeps in an OpenGL texture:
  // the game scales on the CPU and pushes only what changed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  SDL_Window* window = CreateWindow(options.title, scale);
  if (window == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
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
      window = CreateWindow(options.title, scale);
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
    : window_(window), path_(path), output_(std::move(output)) {}

SdlWindow::~SdlWindow() {
  output_.reset();
  SDL_DestroyWindow(window_);
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  Invalidate();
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
  if (canvas.width != canvas_width_ || canvas.height != canvas_height_) {
    canvas_width_ = canvas.width;
    canvas_height_ = canvas.height;
    Invalidate();
  }
  const FrameChanges changes = shown_.Update(display);
  if (changes.Unchanged()) return false;
  UpdatePalette(display);
  const PixelRect picture = FitPicture(canvas.width, canvas.height);
  if (changes.whole)
    PushWhole(display, canvas, picture);
  else
    PushBoxes(display, canvas, picture, changes.boxes);
  return true;
}

void SdlWindow::UpdatePalette(const Display& display) {
  for (int i = 0; i < 256; ++i) {
    const Rgb c = display.ReadColourRegister(i);
    palette_[static_cast<std::size_t>(i)] =
        output_->MapRgb(EightBitLevel(c.red), EightBitLevel(c.green), EightBitLevel(c.blue));
  }
}

const SharpScaler& SdlWindow::ScalerFor(const Display& display, PixelRect picture) {
  if (!scaler_ || scaler_->SourceWidth() != display.Width() ||
      scaler_->SourceHeight() != display.Height() || scaler_->PictureWidth() != picture.width ||
      scaler_->PictureHeight() != picture.height)
    scaler_.emplace(display.Width(), display.Height(), picture.width, picture.height);
  return *scaler_;
}

void SdlWindow::PushWhole(const Display& display, const Canvas& canvas, PixelRect picture) {
  Fill(canvas, output_->MapRgb(0, 0, 0));  // the bars
  if (!picture.Empty()) {
    const IndexedFrame frame{display.FrameBuffer(), display.Width(), display.Height()};
    ScalerFor(display, picture)
        .Scale(frame, palette_, {0, 0, display.Width(), display.Height()},
               canvas.pixels + picture.y * canvas.pitch + picture.x, canvas.pitch);
  }
  pushed_.assign(1, SDL_Rect{0, 0, canvas.width, canvas.height});
  output_->Push(pushed_);
}

void SdlWindow::PushBoxes(const Display& display, const Canvas& canvas, PixelRect picture,
                          const std::vector<PixelRect>& boxes) {
  if (picture.Empty()) return;
  const SharpScaler& scaler = ScalerFor(display, picture);
  const IndexedFrame frame{display.FrameBuffer(), display.Width(), display.Height()};
  pushed_.clear();
  for (const PixelRect& box : boxes) {
    const PixelRect out = scaler.Scale(
        frame, palette_, box, canvas.pixels + picture.y * canvas.pitch + picture.x, canvas.pitch);
    if (!out.Empty())
      pushed_.push_back(SDL_Rect{picture.x + out.x, picture.y + out.y, out.width, out.height});
  }
  if (!pushed_.empty()) output_->Push(pushed_);
}

}  // namespace ormen
