/*
 * Opens a resizable window and draws the display's frame in it, skipping frames that match the
 * last one. Present asks Unchanged first, which compares mode, colour registers and pixels with
 * stored copies; Remember then refreshes those copies and clears invalid_. The pixels go as ARGB
 * into a streaming texture, kept from frame to frame while its size fits, which the renderer
 * stretches over the logical area.
 */
#include "platform/sdl_window.h"

#include <algorithm>
#include <cstring>

namespace ormen {

int SdlWindow::ScaleFor(int usable_width, int usable_height) {
  // Whole division rounds down: 1920x1040 gives min(3, 2) = 2. An area smaller than 640x480 gives
  // 0, which is raised to 1.
  return std::max(1, std::min(usable_width / kLogicalWidth, usable_height / kLogicalHeight));
}

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error) {
  int scale = 1;
  SDL_Rect usable{};
  // When the bounds cannot be read, the scale stays 1.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = ScaleFor(usable.w, usable.h);

  // Nearest-neighbour scaling, and presenting never waits for the monitor:
  // the frame clock alone sets the pace, 70 frames a second even on a 60 Hz
  // monitor.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

  SDL_Window* window = SDL_CreateWindow("Ormen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kLogicalWidth * scale, kLogicalHeight * scale,
                                        SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    // No SdlWindow owns the window yet, so it is destroyed here, after the error text has been
    // copied.
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kLogicalWidth / 2, kLogicalHeight / 2);
  SDL_RenderSetLogicalSize(renderer, kLogicalWidth, kLogicalHeight);
  SDL_StartTextInput();
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<SdlWindow>(new SdlWindow(window, renderer));
}

SdlWindow::SdlWindow(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer) {}

SdlWindow::~SdlWindow() {
  // The texture belongs to the renderer and the renderer to the window, so they go in that order.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  // The desktop flag contains the SDL_WINDOW_FULLSCREEN bit, so the test above also recognises
  // this state on the next toggle.
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  invalid_ = true;
}

SDL_Texture* SdlWindow::TextureFor(int width, int height) {
  if (texture_ != nullptr && texture_width_ == width && texture_height_ == height)
    return texture_;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // After a failure texture_ is null, so the next call tries again whatever sizes are still
  // stored.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) return nullptr;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  texture_width_ = width;
  texture_height_ = height;
  return texture_;
}

bool SdlWindow::Unchanged(const Display& display) const {
  if (invalid_ || display.CurrentMode() != shown_mode_) return false;
  for (int i = 0; i < 256; ++i)
    if (display.ReadColourRegister(i) != shown_registers_[i]) return false;
  // The sizes are compared first, since memcmp over buffers of different length could read past
  // the shorter one.
  const auto pixels = display.FrameBuffer();
  return pixels.size() == shown_pixels_.size() &&
         std::memcmp(pixels.data(), shown_pixels_.data(), pixels.size()) == 0;
}

void SdlWindow::Remember(const Display& display) {
  invalid_ = false;
  shown_mode_ = display.CurrentMode();
  for (int i = 0; i < 256; ++i) shown_registers_[i] = display.ReadColourRegister(i);
  const auto pixels = display.FrameBuffer();
  shown_pixels_.assign(pixels.begin(), pixels.end());
}

bool SdlWindow::Present(const Display& display) {
  if (Unchanged(display)) return false;
  Remember(display);

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The clear also blackens the bars, and is all that is drawn in TextScreen mode.
  SDL_RenderClear(renderer_);
  const int width = display.Width();
  const int height = display.Height();
  if (display.CurrentMode() != VideoMode::TextScreen && width > 0 && height > 0) {
    if (SDL_Texture* texture = TextureFor(width, height)) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        const auto row_bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
        // RenderArgb takes no pitch and so writes rows without gaps. At width 320 a row is 1280
        // bytes: a pitch of 1280 lets it write straight into the texture, while a larger one needs
        // the detour through argb_, copied row by row.
        if (static_cast<std::size_t>(pitch) == row_bytes) {
          display.RenderArgb(static_cast<std::uint32_t*>(pixels));
        } else {
          argb_.resize(static_cast<std::size_t>(width) * height);
          display.RenderArgb(argb_.data());
          for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch,
                        argb_.data() + static_cast<std::size_t>(y) * width, row_bytes);
        }
        SDL_UnlockTexture(texture);
        // Both modes fill the whole 640x480 logical area.
        SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
      }
    }
  }
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace ormen
