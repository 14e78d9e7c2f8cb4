// The window's presentation in a real window on a virtual X server: what the
// window surface holds after a frame is the emulated frame scaled into its
// 4:3 area between black bars, at whole and fractional sizes, after a resize
// and after Alt+Enter; only changed boxes are pushed, an unchanged frame
// pushes nothing; the renderer fallback shows the same picture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/sharp_scaler.h"
#include "tests/support/pixels.h"

// After everything else: Xlib's macros (None, Bool, ...) would clash.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

// SDL_Rect lives in the global namespace, where comparisons look for this.
static bool operator==(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

namespace ormen {
namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Picture FromSurface(SDL_Surface* surface) {
  Picture picture{surface->w, surface->h, {}};
  picture.rgb.resize(static_cast<std::size_t>(surface->w) * surface->h);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                      static_cast<std::size_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      picture.rgb[static_cast<std::size_t>(y) * surface->w + x] =
          (Uint32{r} << 16) | (Uint32{g} << 8) | b;
    }
  }
  return picture;
}

Picture WindowSurfacePicture(SDL_Window* window) {
  return FromSurface(SDL_GetWindowSurface(window));
}

// What the X server shows in the window: what a player sees.
Picture XWindowPicture(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  XWindowAttributes attributes;
  XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0,
                            static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  Picture picture{attributes.width, attributes.height, {}};
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.rgb[static_cast<std::size_t>(y) * picture.width + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return picture;
}

// What the window should show: colour 0, and the frame scaled into the 4:3 area.
Picture Expected(const Display& display, int width, int height) {
  OutputPalette palette{};
  for (int i = 0; i < 256; ++i) {
    const Rgb c = display.ReadColourRegister(i);
    palette[static_cast<std::size_t>(i)] = std::uint32_t{EightBitLevel(c.red)} << 16 |
                                           std::uint32_t{EightBitLevel(c.green)} << 8 |
                                           EightBitLevel(c.blue);
  }
  Picture picture{width, height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, palette[0])};
  const PixelRect fit = FitPicture(width, height);
  const SharpScaler scaler(display.Width(), display.Height(), fit.width, fit.height);
  scaler.Scale({display.FrameBuffer(), display.Width(), display.Height()}, palette,
               {0, 0, display.Width(), display.Height()},
               picture.rgb.data() + static_cast<std::size_t>(fit.y) * width + fit.x, width);
  return picture;
}

// The first pixel where two pictures differ, or "" when they are equal.
std::string FirstDifference(const Picture& shown, const Picture& expected) {
  if (shown.width != expected.width || shown.height != expected.height)
    return "size " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (shown.At(x, y) != expected.At(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %06X, expected %06X", x, y, shown.At(x, y),
                      expected.At(x, y));
        return text;
      }
  return "";
}

// A screen with single-pixel detail (tests/support/pixels.h).
void DrawBusyScreen(HeadlessDisplay& display, VideoMode mode) {
  testing::DrawBusyScreen(display, mode, 7);
}

// Sets the window's size and waits until its surface has it.
bool Resize(SdlWindow& window, Display& display, int width, int height) {
  SDL_SetWindowSize(window.Window(), width, height);
  for (int i = 0; i < 100; ++i) {
    SDL_PumpEvents();
    window.Invalidate();
    window.Present(display);
    SDL_Surface* surface = SDL_GetWindowSurface(window.Window());
    if (surface != nullptr && surface->w == width && surface->h == height) return true;
    SDL_Delay(10);
  }
  return false;
}

class SdlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::string error;
    window = SdlWindow::Open(error);
    ASSERT_TRUE(window) << error;
    ASSERT_EQ(window->Path(), WindowPath::Surface) << "an X server gives the window a surface";
  }
  // SDL's video stays up to the end of the process (as in the game): shutting
  // it down unloads the graphics driver, which loses memory on its way out.
  void TearDown() override { window.reset(); }
  std::unique_ptr<SdlWindow> window;
  HeadlessDisplay display;
};

TEST_F(SdlPresent, TheWindowShowsTheFrameScaledAtEverySize) {
  struct Case {
    VideoMode mode;
    int width, height;
  };
  for (const Case& c :
       {Case{VideoMode::Mode640x480x16, 1280, 960}, Case{VideoMode::Mode640x480x16, 640, 480},
        Case{VideoMode::Mode640x480x16, 1600, 960}, Case{VideoMode::Mode640x480x16, 800, 400},
        Case{VideoMode::Mode640x480x16, 1000, 751}, Case{VideoMode::Mode640x480x16, 400, 300},
        Case{VideoMode::Mode320x200x256, 1280, 960}, Case{VideoMode::Mode320x200x256, 1111, 777}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.mode == VideoMode::Mode640x480x16 ? " 640x480" : " 320x200"));
    DrawBusyScreen(display, c.mode);
    ASSERT_TRUE(Resize(*window, display, c.width, c.height));
    const Picture expected = Expected(display, c.width, c.height);
    EXPECT_EQ(FirstDifference(WindowSurfacePicture(window->Window()), expected), "");
    EXPECT_EQ(FirstDifference(XWindowPicture(window->Window()), expected), "");
    // A change after the whole picture: only its box is pushed, and the
    // window still equals the frame scaled.
    display.FillBox(100, 100, 108, 108, 12);
    EXPECT_TRUE(window->Present(display));
    ASSERT_EQ(window->LastPushed().size(), 1u);
    EXPECT_LT(window->LastPushed()[0].w, c.width / 10);
    EXPECT_EQ(
        FirstDifference(XWindowPicture(window->Window()), Expected(display, c.width, c.height)),
        "");
  }
}

TEST_F(SdlPresent, AnUnchangedFramePushesNothingAndARegisterChangeItsPixels) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.FillBox(200, 200, 208, 208, 9);
  ASSERT_TRUE(Resize(*window, display, 1280, 960));
  EXPECT_FALSE(window->Present(display));
  display.FillBox(200, 200, 208, 208, 9);  // drawn again, the same
  EXPECT_FALSE(window->Present(display));
  display.WriteColourRegister(9, 63, 0, 0);
  EXPECT_TRUE(window->Present(display));
  EXPECT_EQ(window->LastPushed(), (std::vector<SDL_Rect>{{400, 400, 18, 18}}));
  EXPECT_EQ(WindowSurfacePicture(window->Window()).At(401, 401), 0xFF0000u);
}

// The bars beside the picture show colour 0 as the registers have it, as a
// VGA's border does (a fade darkens them too): drawn again when register 0
// changes, although no pixel of the frame has colour 0, and only then.
TEST_F(SdlPresent, TheBarsShowColourZeroAndFollowItsRegister) {
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.FillBox(0, 0, 639, 479, 4);
  display.WriteColourRegister(0, 63, 0, 63);
  ASSERT_TRUE(Resize(*window, display, 1000, 480));  // bars 180 wide left and right
  EXPECT_EQ(FirstDifference(XWindowPicture(window->Window()), Expected(display, 1000, 480)), "");
  EXPECT_EQ(XWindowPicture(window->Window()).At(10, 240), 0xFF00FFu);
  EXPECT_FALSE(window->Present(display));
  display.WriteColourRegister(0, 0, 0, 42);
  EXPECT_TRUE(window->Present(display));
  EXPECT_EQ(window->LastPushed(), (std::vector<SDL_Rect>{{0, 0, 180, 480}, {820, 0, 180, 480}}));
  const Picture shown = XWindowPicture(window->Window());
  for (const int x : {0, 179, 820, 999}) EXPECT_EQ(shown.At(x, 240), 0x0000AAu) << x;
  for (const int x : {180, 819}) EXPECT_EQ(shown.At(x, 240), 0xAA0000u) << x;
  EXPECT_FALSE(window->Present(display)) << "unchanged again";
  // Above and below a tall window's picture too.
  ASSERT_TRUE(Resize(*window, display, 640, 700));
  display.WriteColourRegister(0, 63, 63, 0);
  EXPECT_TRUE(window->Present(display));
  EXPECT_EQ(window->LastPushed(), (std::vector<SDL_Rect>{{0, 0, 640, 110}, {0, 590, 640, 110}}));
  EXPECT_EQ(FirstDifference(XWindowPicture(window->Window()), Expected(display, 640, 700)), "");
}

TEST(SdlPresentFallback, TheRendererShowsTheSamePicture) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::Open(error, WindowPath::Renderer);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Path(), WindowPath::Renderer);
  HeadlessDisplay display;
  DrawBusyScreen(display, VideoMode::Mode640x480x16);
  ASSERT_TRUE(window->Present(display));
  display.FillBox(300, 300, 330, 310, 14);
  ASSERT_TRUE(window->Present(display));
  SDL_Renderer* renderer = SDL_GetRenderer(window->Window());
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  SDL_Surface* read = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_EQ(
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, read->pixels, read->pitch), 0)
      << SDL_GetError();
  EXPECT_EQ(FirstDifference(FromSurface(read), Expected(display, width, height)), "");
  SDL_FreeSurface(read);
}

// The icon the desktop shows for the window: the apple, 64x64, given to the
// X server as _NET_WM_ICON (width, height, then ARGB pixels).
TEST(SdlWindowIcon, TheWindowCarriesTheAppleIcon) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  std::string error;
  std::unique_ptr<SdlWindow> window = SdlWindow::Open(error);
  ASSERT_TRUE(window) << error;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(window->Window(), &info), SDL_TRUE);
  ::Display* x = info.info.x11.display;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(
      XGetWindowProperty(x, info.info.x11.window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 16,
                         False, AnyPropertyType, &type, &format, &items, &left, &data),
      Success);
  ASSERT_NE(data, nullptr);
  const auto* words = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
  ASSERT_EQ(items, 2u + 64u * 64u);
  EXPECT_EQ(words[0], 64u);
  EXPECT_EQ(words[1], 64u);
  EXPECT_EQ(words[2] >> 24, 0u) << "the corner is transparent";
  int red = 0, green = 0;
  for (unsigned long i = 2; i < items; ++i) {
    const unsigned long pixel = words[i];
    if (pixel >> 24 == 0) continue;
    const unsigned long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF;
    red += r > 2 * g;
    green += g > 2 * r;
  }
  EXPECT_GT(red, 64 * 64 / 4) << "an apple is mostly red";
  EXPECT_GT(green, 0) << "with a leaf";
  XFree(data);
}

// Without a window manager (as on this X server) nobody resizes the window
// for fullscreen, although SDL then reports the screen's size: the picture
// must follow the window as it really is, neither cut off nor moved; and
// fill the screen when the window is made as large as it.
TEST(SdlPresentFullscreen, AfterAltEnterThePictureFillsTheWindowAsItReallyIs) {
  SdlDisplay display(WindowOptions{.scale = 2});
  display.SetVideoMode(VideoMode::Mode640x480x16);
  display.FillBox(0, 0, 639, 479, 4);
  display.SetPixel(639, 0, 15);
  display.SetPixel(0, 479, 15);
  display.WaitVerticalRetrace();
  SDL_Window* window = display.Window();
  ASSERT_NE(window, nullptr);
  auto check_picture = [&](int width, int height) {
    const Picture shown = XWindowPicture(window);
    ASSERT_EQ(shown.width, width);
    ASSERT_EQ(shown.height, height);
    const PixelRect fit = FitPicture(shown.width, shown.height);
    const int right = fit.x + fit.width - 1;
    const int bottom = fit.y + fit.height - 1;
    EXPECT_EQ(shown.At(fit.x + 1, fit.y + 1), 0xAA0000u);
    EXPECT_EQ(shown.At(right, fit.y), 0xFFFFFFu) << "the top right pixel";
    EXPECT_EQ(shown.At(fit.x, bottom), 0xFFFFFFu) << "the bottom left pixel";
    if (fit.x > 0) {
      EXPECT_EQ(shown.At(fit.x - 1, fit.y), 0x000000u) << "the bar";
    }
    if (fit.y > 0) {
      EXPECT_EQ(shown.At(fit.x, fit.y - 1), 0x000000u) << "the bar";
    }
  };
  auto alt_enter = [&] {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&event);
    for (int i = 0; i < 10; ++i) display.WaitVerticalRetrace();
  };
  alt_enter();
  {
    SCOPED_TRACE("fullscreen asked for, nobody resizes");
    check_picture(1280, 960);
  }
  // Now the test does what a window manager does for fullscreen.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(window, &info), SDL_TRUE);
  XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, 1920, 1080);
  XSync(info.info.x11.display, False);
  for (int i = 0; i < 10; ++i) display.WaitVerticalRetrace();
  {
    SCOPED_TRACE("fullscreen on the 1920x1080 screen");
    check_picture(1920, 1080);
  }
  alt_enter();  // back to the window, which nobody shrinks: still the screen's size
  {
    SCOPED_TRACE("the window again");
    check_picture(1920, 1080);
  }
}

}  // namespace
}  // namespace ormen
