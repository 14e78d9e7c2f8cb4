#include "presentation/exit_animation.h"

#include <cstdint>
#include <vector>

#include "core/fades.h"
#include "core/keys.h"

namespace ormen {

namespace {

constexpr std::int16_t kWhite = 15;
constexpr std::int16_t kBlack = 0;
// The banner's picture as the image capture leaves it, in 16-bit words.
using BannerImage = std::vector<std::int16_t>;
constexpr std::size_t kBannerWords = 4601;

// The banner at the top of the screen, the rectangle (90, 28)-(550, 66).
constexpr std::int16_t kBannerLeft = 90;
constexpr std::int16_t kBannerTop = 28;
constexpr std::int16_t kBannerRight = 550;
constexpr std::int16_t kBannerBottom = 66;

// Fades out, takes the banner into `banner` and clears the lower part of the
// screen, the credits footer with it.
void Prepare(Game& game, BannerImage& banner) {
  FadeOut(game);
  game.display.CaptureImage(kBannerLeft, kBannerTop, kBannerRight, kBannerBottom, banner);
  game.display.FillBox(0, 320, 640, 479, kBlack);
}

// The banner slides down four rows a frame until its top is at row 200.
void SlideBanner(Game& game, const BannerImage& banner) {
  for (std::int16_t y = kBannerTop; y <= 200; y = static_cast<std::int16_t>(y + 4)) {
    game.display.WaitVerticalRetrace();
    game.display.PutImage(kBannerLeft, y, banner, PutAction::Copy);
  }
}

// White lines on rows 200 and 240 grow from both edges to the middle, ten
// pixels a side each frame.
void GrowLines(Game& game) {
  Display& display = game.display;
  for (std::int16_t x = 0; x <= 320; ++x) {
    if (x % 10 == 1) display.WaitVerticalRetrace();
    const auto mirrored = static_cast<std::int16_t>(640 - x);
    display.SetPixel(x, 200, kWhite);
    display.SetPixel(x, 240, kWhite);
    display.SetPixel(mirrored, 200, kWhite);
    display.SetPixel(mirrored, 240, kWhite);
  }
}

// The two lines move a row a frame towards each other and meet on row 220,
// each blacking out the row it leaves.
void CloseLines(Game& game) {
  Display& display = game.display;
  for (std::int16_t x = 100; x <= 120; ++x) {
    display.WaitVerticalRetrace();
    const auto lower = static_cast<std::int16_t>(340 - x);
    const auto upper = static_cast<std::int16_t>(x + 100);
    display.DrawLine(0, lower, 640, lower, kWhite);
    display.DrawLine(0, upper, 640, upper, kWhite);
    display.DrawLine(0, static_cast<std::int16_t>(lower + 1), 640,
                     static_cast<std::int16_t>(lower + 1), kBlack);
    display.DrawLine(0, static_cast<std::int16_t>(upper - 1), 640,
                     static_cast<std::int16_t>(upper - 1), kBlack);
  }
}

// The last line shrinks from both ends to the dot at (320, 220).
void ShrinkLine(Game& game) {
  Display& display = game.display;
  for (std::int16_t x = 0; x <= 319; ++x) {
    if (x % 10 == 1) display.WaitVerticalRetrace();
    display.ResetPixel(x, 220);
    display.ResetPixel(static_cast<std::int16_t>(640 - x), 220);
  }
}

// True when the one key taken before a stage is Esc; any other key taken
// here is thrown away.
bool EscBeforeStage(Game& game) { return game.display.PollKey() == kEscKey; }

}  // namespace

void PlayExitAnimation(Game& game) {
  BannerImage banner(kBannerWords);
  if (EscBeforeStage(game)) return;
  Prepare(game, banner);
  if (EscBeforeStage(game)) return;
  SlideBanner(game, banner);
  if (EscBeforeStage(game)) return;
  GrowLines(game);
  if (EscBeforeStage(game)) return;
  CloseLines(game);
  if (EscBeforeStage(game)) return;
  ShrinkLine(game);
}

}  // namespace ormen
