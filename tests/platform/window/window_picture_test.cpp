// The window's picture as every backend draws it, here into a plain canvas
// whose rows run on past its width: the whole canvas first, the frame scaled
// into its 4:3 area between bars of colour 0; then only what changed, the
// canvas always equal to a fresh whole drawing of the frame; the bars drawn
// again when register 0 changes; the overlay card over the picture and gone
// again; and the same colours in either order of a pixel's channels.
#include "platform/window/window_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "tests/support/pixels.h"

namespace ormen {

void PrintTo(const PixelRect& rect, std::ostream* os) {
  *os << "{" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << "}";
}

namespace {

// What a canvas holds where nothing was drawn: not opaque, so no colour.
constexpr std::uint32_t kUntouched = 0x5A5A5A5AU;
// The pixels past the end of each canvas row, which are never drawn on.
constexpr int kRowPadding = 3;

struct TestCanvas {
  TestCanvas(int width, int height)
      : width(width),
        height(height),
        pixels(static_cast<std::size_t>(width + kRowPadding) * height, kUntouched) {}
  Canvas View() { return {pixels.data(), width + kRowPadding, width, height}; }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * (width + kRowPadding) + x];
  }
  void Clear() { std::fill(pixels.begin(), pixels.end(), kUntouched); }

  int width;
  int height;
  std::vector<std::uint32_t> pixels;
};

// The card's colours as 0xAARRGGBB, by CardPixel.
constexpr std::array<std::uint32_t, 4> kCardColours = {0xFF000060U, 0xFFFFFFFFU, 0xFFFFCC00U,
                                                       0xFFAAAACCU};

// What the canvas should hold, drawn whole and apart from the picture under
// test: colour 0, the frame scaled into the 4:3 area, and the card over it.
TestCanvas Expected(const Display& display, int width, int height,
                    const OverlayCard* card = nullptr) {
  OutputPalette palette{};
  for (int i = 0; i < 256; ++i) {
    const Rgb c = display.ReadColourRegister(i);
    palette[static_cast<std::size_t>(i)] = 0xFF000000U | std::uint32_t{EightBitLevel(c.red)} << 16 |
                                           std::uint32_t{EightBitLevel(c.green)} << 8 |
                                           EightBitLevel(c.blue);
  }
  TestCanvas expected(width, height);
  const Canvas canvas = expected.View();
  for (int y = 0; y < height; ++y) std::fill_n(canvas.pixels + y * canvas.pitch, width, palette[0]);
  const PixelRect fit = FitPicture(width, height);
  const SharpScaler scaler(display.Width(), display.Height(), fit.width, fit.height);
  scaler.Scale({display.FrameBuffer(), display.Width(), display.Height()}, palette,
               {0, 0, display.Width(), display.Height()},
               canvas.pixels + fit.y * canvas.pitch + fit.x, canvas.pitch);
  if (card != nullptr)
    DrawCard(*card, fit, kCardColours, canvas.pixels, static_cast<int>(canvas.pitch));
  return expected;
}

std::string Where(int x, int y, std::uint32_t shown, std::uint32_t expected) {
  char text[96];
  std::snprintf(text, sizeof text, "(%d, %d): %08X, expected %08X", x, y, shown, expected);
  return text;
}

// The first pixel, padding included, where two canvases differ; "" when none.
std::string FirstDifference(const TestCanvas& shown, const TestCanvas& expected) {
  if (shown.width != expected.width || shown.height != expected.height) return "another size";
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width + kRowPadding; ++x)
      if (shown.At(x, y) != expected.At(x, y))
        return Where(x, y, shown.At(x, y), expected.At(x, y));
  return "";
}

bool Inside(int x, int y, const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects)
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

// The first pixel that changed from `before` outside the rectangles pushed,
// which the screen would never show; "" when none.
std::string ChangedOutside(const TestCanvas& before, const TestCanvas& after,
                           const std::vector<PixelRect>& pushed) {
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width + kRowPadding; ++x)
      if (after.At(x, y) != before.At(x, y) && !Inside(x, y, pushed))
        return Where(x, y, after.At(x, y), before.At(x, y)) + " outside the pushed rectangles";
  return "";
}

// A screen with single-pixel detail (tests/support/pixels.h).
void DrawBusyScreen(HeadlessDisplay& display, VideoMode mode) {
  testing::DrawBusyScreen(display, mode, 11);
}

std::vector<PixelRect> Whole(int width, int height) { return {PixelRect{0, 0, width, height}}; }

struct Size {
  VideoMode mode;
  int width;
  int height;
};

std::string NameOf(const Size& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) +
         (s.mode == VideoMode::Mode640x480x16 ? " of 640x480" : " of 320x200");
}

TEST(WindowPicture, TheWholeCanvasFirstThenOnlyWhatChanged) {
  for (const Size& s :
       {Size{VideoMode::Mode640x480x16, 640, 480}, Size{VideoMode::Mode640x480x16, 1280, 960},
        Size{VideoMode::Mode640x480x16, 1000, 750}, Size{VideoMode::Mode640x480x16, 1920, 1080},
        Size{VideoMode::Mode320x200x256, 1280, 960}, Size{VideoMode::Mode320x200x256, 1000, 750}}) {
    SCOPED_TRACE(NameOf(s));
    HeadlessDisplay display;
    DrawBusyScreen(display, s.mode);
    WindowPicture picture(ArgbPixel);
    TestCanvas canvas(s.width, s.height);
    EXPECT_EQ(picture.Present(display, canvas.View()), Whole(s.width, s.height));
    EXPECT_EQ(FirstDifference(canvas, Expected(display, s.width, s.height)), "");

    const TestCanvas first = canvas;
    EXPECT_TRUE(picture.Present(display, canvas.View()).empty()) << "an unchanged frame";
    display.SetPixel(50, 60, static_cast<std::int16_t>(display.GetPixel(50, 60)));
    EXPECT_TRUE(picture.Present(display, canvas.View()).empty()) << "a pixel drawn the same";
    EXPECT_EQ(FirstDifference(canvas, first), "");

    // One pixel changed: one small rectangle around where it is shown.
    const int x = display.Width() / 2 + 1;
    const int y = display.Height() / 3;
    display.SetPixel(
        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
        static_cast<std::int16_t>(
            (display.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) + 1) %
            16));
    const std::vector<PixelRect> pushed = picture.Present(display, canvas.View());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_LE(pushed[0].width, s.width / 20);
    EXPECT_LE(pushed[0].height, s.height / 20);
    const PixelRect fit = FitPicture(s.width, s.height);
    EXPECT_TRUE(Inside(fit.x + (2 * x + 1) * fit.width / (2 * display.Width()),
                       fit.y + (2 * y + 1) * fit.height / (2 * display.Height()), pushed))
        << "the changed pixel's centre on the canvas";
    EXPECT_EQ(ChangedOutside(first, canvas, pushed), "");
    EXPECT_EQ(FirstDifference(canvas, Expected(display, s.width, s.height)), "");
  }
}

// A canvas that lost its contents, a mode change and a canvas of another
// size are each drawn whole.
TEST(WindowPicture, EachOfTheseIsDrawnWhole) {
  struct Case {
    const char* name;
    std::function<void(WindowPicture&, HeadlessDisplay&, TestCanvas&)> change;
  };
  for (const Case& c : {
           Case{"Invalidate",
                [](WindowPicture&p, HeadlessDisplay&, TestCanvas&) { p.Invalidate(); }},
           Case{"a mode change",
                [](WindowPicture&, HeadlessDisplay&d, TestCanvas&) {
                  DrawBusyScreen(d, VideoMode::Mode320x200x256);
                }},
           Case{"another size", [](WindowPicture&, HeadlessDisplay&,
                                   TestCanvas&canvas) { canvas = TestCanvas(800, 600); }},
       }) {
    SCOPED_TRACE(c.name);
    HeadlessDisplay display;
    DrawBusyScreen(display, VideoMode::Mode640x480x16);
    WindowPicture picture(ArgbPixel);
    TestCanvas canvas(1280, 960);
    ASSERT_FALSE(picture.Present(display, canvas.View()).empty());
    c.change(picture, display, canvas);
    canvas.Clear();
    EXPECT_EQ(picture.Present(display, canvas.View()), Whole(canvas.width, canvas.height));
    EXPECT_EQ(FirstDifference(canvas, Expected(display, canvas.width, canvas.height)), "");
  }
}

TEST(WindowPicture, TheTextScreenShowsNothing) {
  HeadlessDisplay display;
  WindowPicture picture(ArgbPixel);
  TestCanvas canvas(640, 480);
  EXPECT_TRUE(picture.Present(display, canvas.View()).empty());
  EXPECT_EQ(FirstDifference(canvas, TestCanvas(640, 480)), "") << "nothing drawn";
  DrawBusyScreen(display, VideoMode::Mode640x480x16);
  EXPECT_EQ(picture.Present(display, canvas.View()), Whole(640, 480));
  display.SetVideoMode(VideoMode::TextScreen);
  canvas.Clear();
  EXPECT_TRUE(picture.Present(display, canvas.View()).empty());
  EXPECT_EQ(FirstDifference(canvas, TestCanvas(640, 480)), "");
}

// The bars beside the picture show colour 0 as the registers have it, as a
// VGA's border does: drawn again when register 0 changes, although no pixel
// of the frame has colour 0, and only then.
TEST(WindowPicture, TheBarsShowColourZeroAndFollowItsRegister) {
  struct Case {
    int width, height;
    std::vector<PixelRect> bars;
  };
  for (const Case& c : {Case{1000, 480, {{0, 0, 180, 480}, {820, 0, 180, 480}}},
                        Case{640, 700, {{0, 0, 640, 110}, {0, 590, 640, 110}}},
                        Case{1920, 1080, {{0, 0, 240, 1080}, {1680, 0, 240, 1080}}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    HeadlessDisplay display;
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.FillBox(0, 0, 639, 479, 4);
    display.WriteColourRegister(0, 63, 0, 63);
    WindowPicture picture(ArgbPixel);
    TestCanvas canvas(c.width, c.height);
    ASSERT_EQ(picture.Present(display, canvas.View()), Whole(c.width, c.height));
    EXPECT_EQ(canvas.At(0, 0), 0xFFFF00FFU);
    EXPECT_TRUE(picture.Present(display, canvas.View()).empty());

    display.WriteColourRegister(0, 0, 0, 42);
    EXPECT_EQ(picture.Present(display, canvas.View()), c.bars);
    EXPECT_EQ(FirstDifference(canvas, Expected(display, c.width, c.height)), "");
    for (const PixelRect& bar : c.bars) {
      EXPECT_EQ(canvas.At(bar.x, bar.y), 0xFF0000AAU);
      EXPECT_EQ(canvas.At(bar.x + bar.width - 1, bar.y + bar.height - 1), 0xFF0000AAU);
    }
    EXPECT_EQ(canvas.At(c.width / 2, c.height / 2), 0xFFAA0000U) << "the picture as it was";
    EXPECT_TRUE(picture.Present(display, canvas.View()).empty()) << "unchanged again";
  }
}

TEST(WindowPicture, TheOverlayCardIsDrawnOverThePictureAndTakenAway) {
  for (const Size& s :
       {Size{VideoMode::Mode640x480x16, 640, 480}, Size{VideoMode::Mode640x480x16, 1000, 750},
        Size{VideoMode::Mode320x200x256, 1920, 1080}}) {
    SCOPED_TRACE(NameOf(s));
    HeadlessDisplay display;
    DrawBusyScreen(display, s.mode);
    WindowPicture picture(ArgbPixel);
    TestCanvas canvas(s.width, s.height);
    picture.Present(display, canvas.View());
    const OverlayCard card = HelpCard();
    picture.SetOverlay(&card);
    EXPECT_EQ(picture.Overlay(), &card);
    EXPECT_EQ(picture.Present(display, canvas.View()), Whole(s.width, s.height));
    EXPECT_EQ(FirstDifference(canvas, Expected(display, s.width, s.height, &card)), "");
    const PixelRect on_canvas = CardWindowRect(card, FitPicture(s.width, s.height));
    EXPECT_EQ(canvas.At(on_canvas.x, on_canvas.y + on_canvas.height / 2), kCardColours[kCardFrame]);
    EXPECT_EQ(canvas.At(on_canvas.x - 1, on_canvas.y + on_canvas.height / 2),
              Expected(display, s.width, s.height)
                  .At(on_canvas.x - 1, on_canvas.y + on_canvas.height / 2))
        << "the picture beside the card";

    picture.SetOverlay(&card);
    EXPECT_TRUE(picture.Present(display, canvas.View()).empty()) << "the same card again";

    // What changes under the card stays under it.
    display.FillBox(0, static_cast<std::int16_t>(display.Height() / 2 - 4),
                    static_cast<std::int16_t>(display.Width() - 1),
                    static_cast<std::int16_t>(display.Height() / 2 + 4), 14);
    const std::vector<PixelRect>& pushed = picture.Present(display, canvas.View());
    EXPECT_TRUE(Inside(on_canvas.x, on_canvas.y, pushed));
    EXPECT_EQ(FirstDifference(canvas, Expected(display, s.width, s.height, &card)), "");

    picture.SetOverlay(nullptr);
    EXPECT_EQ(picture.Present(display, canvas.View()), Whole(s.width, s.height));
    EXPECT_EQ(FirstDifference(canvas, Expected(display, s.width, s.height)), "");
  }
}

// `small` with each pixel made k x k.
TestCanvas Replicated(const TestCanvas& small, int k) {
  TestCanvas large(small.width * k, small.height * k);
  const Canvas view = large.View();
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width + kRowPadding; ++x)
      view.pixels[y * view.pitch + x] = x < large.width ? small.At(x / k, y / k) : large.At(x, y);
  return large;
}

// The canvas a browser scales up k times is drawn 1/k of its size wherever
// that is the same picture: the frame and the cards at whole scales, the bars
// k times as wide; elsewhere (a scale with blends, bars of an odd size) the
// whole canvas, as a smaller one made larger would show another picture.
TEST(WindowPicture, ACanvasShrinksOnlyWhereItsPictureStaysTheSame) {
  struct Case {
    Size size;
    int shrink;
  };
  constexpr VideoMode k640 = VideoMode::Mode640x480x16;
  constexpr VideoMode k320 = VideoMode::Mode320x200x256;
  for (const Case& c : {
           Case{{k640, 1280, 960}, 2},
           Case{{k640, 1920, 1440}, 3},
           Case{{k640, 2560, 1920}, 4},
           Case{{k640, 1400, 960}, 2},
           Case{{k640, 1300, 960}, 2},
           Case{{k640, 1280, 1000}, 2},
           Case{{k640, 640, 480}, 1},
           Case{{k640, 1282, 960}, 1},
           Case{{k640, 1000, 750}, 1},
           Case{{k640, 1500, 1050}, 1},
           Case{{k320, 1280, 960}, 1},
           Case{{k320, 640, 480}, 1},
       }) {
    SCOPED_TRACE(NameOf(c.size));
    HeadlessDisplay display;
    DrawBusyScreen(display, c.size.mode);
    const int width = c.size.width;
    const int height = c.size.height;
    EXPECT_EQ(WholeShrink(display.Width(), display.Height(), width, height), c.shrink);
    const OverlayCard help = HelpCard();
    const OverlayCard pause = PauseCard();
    for (const OverlayCard* card : {static_cast<const OverlayCard*>(nullptr), &help, &pause}) {
      const TestCanvas whole = Expected(display, width, height, card);
      EXPECT_EQ(
          FirstDifference(
              Replicated(Expected(display, width / c.shrink, height / c.shrink, card), c.shrink),
              whole),
          "")
          << "shrunk by " << c.shrink;
      // Where it stays whole, half the size made twice as large is another
      // picture.
      if (c.shrink == 1) {
        EXPECT_NE(
            FirstDifference(Replicated(Expected(display, width / 2, height / 2, card), 2), whole),
            "");
      }
    }
  }
}

// The channels of a pixel as ARGB words and as red, green, blue, alpha bytes.
std::array<std::uint8_t, 4> ChannelsOfArgb(std::uint32_t pixel) {
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)};
}
std::array<std::uint8_t, 4> ChannelsOfRgbaBytes(std::uint32_t pixel) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &pixel, 4);
  return bytes;
}

TEST(WindowPicture, BothOrdersOfChannelsShowTheSameColours) {
  EXPECT_EQ(ChannelsOfRgbaBytes(RgbaBytesPixel(1, 2, 3)),
            (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(ChannelsOfArgb(ArgbPixel(1, 2, 3)), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));

  HeadlessDisplay display;
  DrawBusyScreen(display, VideoMode::Mode640x480x16);
  display.WriteColourRegister(9, 63, 32, 0);
  display.WriteColourRegister(0, 5, 40, 21);
  display.FillBox(200, 200, 400, 300, 9);
  const OverlayCard card = PauseCard();
  WindowPicture argb(ArgbPixel);
  WindowPicture rgba(RgbaBytesPixel);
  argb.SetOverlay(&card);
  rgba.SetOverlay(&card);
  // A picture of 1000x750, whose pixels at the source pixels' boundaries
  // are blends, between bars.
  TestCanvas argb_canvas(1100, 750);
  TestCanvas rgba_canvas(1100, 750);
  auto compare = [&] {
    for (int y = 0; y < 750; ++y)
      for (int x = 0; x < 1100; ++x)
        if (ChannelsOfArgb(argb_canvas.At(x, y)) != ChannelsOfRgbaBytes(rgba_canvas.At(x, y)))
          return Where(x, y, rgba_canvas.At(x, y), argb_canvas.At(x, y));
    return std::string();
  };
  EXPECT_EQ(argb.Present(display, argb_canvas.View()), rgba.Present(display, rgba_canvas.View()));
  EXPECT_EQ(compare(), "");
  const PixelRect fit = FitPicture(1100, 750);
  // The frame's pixel (250, 210), of colour 9.
  EXPECT_EQ(ChannelsOfRgbaBytes(
                rgba_canvas.At(fit.x + 501 * fit.width / 1280, fit.y + 421 * fit.height / 960)),
            (std::array<std::uint8_t, 4>{EightBitLevel(63), EightBitLevel(32), 0, 255}));
  EXPECT_EQ(
      ChannelsOfRgbaBytes(rgba_canvas.At(0, 0)),
      (std::array<std::uint8_t, 4>{EightBitLevel(5), EightBitLevel(40), EightBitLevel(21), 255}))
      << "a bar";

  // A fade of a register afterwards: the same rectangles, the same colours.
  display.WriteColourRegister(9, 20, 10, 60);
  EXPECT_EQ(argb.Present(display, argb_canvas.View()), rgba.Present(display, rgba_canvas.View()));
  EXPECT_EQ(compare(), "");
}

// The canvas colours are made only when registers changed, and only those
// of the registers that did: a frame of new pixels asks for none.
TEST(WindowPicture, ColoursAreMadeOnlyForRegistersThatChanged) {
  HeadlessDisplay display;
  DrawBusyScreen(display, VideoMode::Mode640x480x16);
  std::vector<std::array<std::uint8_t, 3>> asked;
  WindowPicture picture([&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    asked.push_back({r, g, b});
    return ArgbPixel(r, g, b);
  });
  TestCanvas canvas(640, 480);
  picture.Present(display, canvas.View());
  EXPECT_EQ(asked.size(), 256u + 4u) << "every register's colour and the card's";
  asked.clear();
  display.FillBox(10, 10, 20, 20, 3);
  display.FillBox(30, 30, 40, 40, 4);
  EXPECT_FALSE(picture.Present(display, canvas.View()).empty());
  EXPECT_TRUE(asked.empty());
  display.WriteColourRegister(3, 63, 0, 21);
  EXPECT_FALSE(picture.Present(display, canvas.View()).empty());
  EXPECT_EQ(asked, (std::vector<std::array<std::uint8_t, 3>>{
                       {EightBitLevel(63), EightBitLevel(0), EightBitLevel(21)}}));
  EXPECT_EQ(FirstDifference(canvas, Expected(display, 640, 480)), "");
  asked.clear();
  picture.Invalidate();
  picture.Present(display, canvas.View());
  EXPECT_EQ(asked.size(), 256u + 4u) << "all of them for a whole canvas";
}

}  // namespace
}  // namespace ormen
