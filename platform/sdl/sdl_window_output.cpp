/*
 * Implements WindowOutput twice: one class draws straight into the window's SDL surface, the other
 * into its own pixel buffer, which it copies to a streaming texture. A frame runs Begin, then
 * writes of MapRgb values into the canvas, then Push. Begin has to succeed first, since it sets up
 * the format or texture that the later calls use. The two factories at the end return null with a
 * reason when their way cannot work.
 */
#include "platform/sdl/sdl_window_output.h"

#include <cstring>
#include <string>
#include <vector>

namespace ormen {

namespace {

class SurfaceOutput : public WindowOutput {
 public:
  explicit SurfaceOutput(SDL_Window* window) : window_(window) {}

  bool Begin(Canvas& canvas) override {
    // SDL makes the surface anew after the window's size has changed, at
    // the size the window really has.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    // Taken anew on each Begin, because a resized window gets a new surface and the old format may
    // go with it.
    format_ = surface->format;
    // SDL's pitch is in bytes and the canvas counts pixels: 2560 bytes a row become 640.
    canvas = {static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w,
              surface->h};
    return true;
  }

  std::uint32_t MapRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const override {
    return SDL_MapRGB(format_, red, green, blue);
  }

  void Push(std::span<const SDL_Rect> rects) override {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  SDL_Window* window_;
  const SDL_PixelFormat* format_ = nullptr;  // of the surface Begin last had
};

class RendererOutput : public WindowOutput {
 public:
  explicit RendererOutput(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererOutput() override {
    // The texture goes first, because destroying the renderer frees its textures too.
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  bool Begin(Canvas& canvas) override {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
      return false;
    // At an unchanged size the buffer keeps the last frame, so callers may redraw only parts of
    // it. A new size starts from zeroed pixels and ends the use of earlier canvas pointers.
    if (texture_ == nullptr || width != width_ || height != height_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      if (texture_ == nullptr) return false;
      width_ = width;
      height_ = height;
      pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    }
    canvas = {pixels_.data(), width_, width_, height_};
    return true;
  }

  std::uint32_t MapRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const override {
    // Opaque ARGB, matching the texture's format: 255, 204, 0 gives 0xFFFFCC00.
    return 0xFF000000U | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  }

  void Push(std::span<const SDL_Rect> rects) override {
    // Only these rectangles are uploaded; the texture keeps the rest from earlier frames. In a 640
    // wide buffer, a rectangle at x 10, y 2 starts at pixel 2 * 640 + 10 = 1290.
    for (const SDL_Rect& rect : rects)
      SDL_UpdateTexture(texture_, &rect,
                        pixels_.data() + static_cast<std::size_t>(rect.y) * width_ + rect.x,
                        width_ * 4);
    // The whole texture is drawn even for a small change, since SDL does not keep the back
    // buffer's contents after a present.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<WindowOutput> MakeSurfaceOutput(SDL_Window* window, std::string& error) {
  auto output = std::make_unique<SurfaceOutput>(window);
  Canvas canvas;
  // A trial Begin, so that a surface that is missing or not 32-bit shows up here, while the caller
  // can still choose the renderer.
  if (!output->Begin(canvas)) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    error =
        surface == nullptr
            ? std::string(SDL_GetError())
            : "its surface has " + std::to_string(surface->format->BitsPerPixel) + " bits a pixel";
    return nullptr;
  }
  return output;
}

std::unique_ptr<WindowOutput> MakeRendererOutput(SDL_Window* window, std::string& error) {
  // Presenting never waits for the monitor: the frame clock alone sets the
  // pace, 70 frames a second even on a 60 Hz monitor.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  // The output now owns the renderer and destroys it; the window stays the caller's.
  return std::make_unique<RendererOutput>(renderer);
}

}  // namespace ormen
