// The window's size at its opening: the largest 4:3 window that fits the
// usable area beside the decorations, a whole scale when one is close, and a
// scale or size asked for taken or reduced to fit, with the line that says so.
#include "platform/window/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace ormen {
namespace {

constexpr Decorations kNone{};
constexpr Decorations kAllowance = kDecorationAllowance;  // 8 wide, 48 high

struct Case {
  const char* name;
  ScreenArea usable;
  Decorations decorations;
  WindowAsk ask;
  int width;
  int height;
  const char* note;
};

TEST(WindowFit, OpensAtTheLargestFitOrAtWhatWasAskedWhenItFits) {
  const Case cases[] = {
      // The largest fit, at any factor.
      {"laptop with its panel", {1366, 740}, kAllowance, {}, 920, 690, ""},
      {"laptop, no decorations", {1366, 768}, kNone, {}, 1024, 768, ""},
      {"1080p, no decorations: 2.25", {1920, 1080}, kNone, {}, 1440, 1080, ""},
      {"1080p, decorations: 2.15, not 2 (7 % smaller)",
       {1920, 1080},
       kAllowance,
       {},
       1376,
       1032,
       ""},
      {"800x600", {800, 600}, kAllowance, {}, 736, 552, ""},
      {"4K with decorations: 4.4", {3840, 2160}, kAllowance, {}, 2816, 2112, ""},
      {"smaller than 1x", {300, 200}, kNone, {}, 264, 198, ""},
      // A whole scale within 5 % of the largest fit.
      {"1080p with its panel: 2.06 gives 2", {1920, 1040}, kAllowance, {}, 1280, 960, ""},
      {"1440p: exactly 3", {2560, 1440}, kNone, {}, 1920, 1440, ""},
      {"1.03 gives 1", {660, 520}, kNone, {}, 640, 480, ""},
      {"1.06 stays", {680, 540}, {0, 0, 30, 0}, {}, 680, 510, ""},
      // A scale asked for.
      {"1.5 fits", {1920, 1080}, kAllowance, {.scale = 1.5}, 960, 720, ""},
      {"2.25 fits exactly", {1920, 1080}, kNone, {.scale = 2.25}, 1440, 1080, ""},
      {"3 reduced to a whole 2",
       {1920, 1040},
       kAllowance,
       {.scale = 3},
       1280,
       960,
       "--scale 3 does not fit the screen (1920x1040 usable): 2 instead"},
      {"2 reduced on the laptop",
       {1366, 740},
       kAllowance,
       {.scale = 2},
       920,
       690,
       "--scale 2 does not fit the screen (1366x740 usable): 1.44 instead"},
      {"8 reduced",
       {1920, 1080},
       kNone,
       {.scale = 8},
       1440,
       1080,
       "--scale 8 does not fit the screen (1920x1080 usable): 2.25 instead"},
      {"1.5 reduced by the decorations",
       {960, 720},
       kAllowance,
       {.scale = 1.5},
       896,
       672,
       "--scale 1.5 does not fit the screen (960x720 usable): 1.4 instead"},
      // A size of an earlier run.
      {"a size that fits, of any shape",
       {1920, 1080},
       kAllowance,
       {.width = 1000, .height = 500},
       1000,
       500,
       ""},
      {"a size too large keeps its shape",
       {1366, 740},
       kAllowance,
       {.width = 1800, .height = 1000},
       1245,
       692,
       ""},
      {"a scale wins over a size",
       {1920, 1080},
       kAllowance,
       {.scale = 1, .width = 900, .height = 700},
       640,
       480,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowFit fit = FitWindow(c.usable, c.decorations, c.ask);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.note, c.note);
  }
}

TEST(WindowFit, ScalesAreWrittenWithAtMostTwoDecimals) {
  const std::pair<double, const char*> cases[] = {{1, "1"}, {2.5, "2.5"},   {1.4375, "1.44"},
                                                  {8, "8"}, {1.25, "1.25"}, {2.999, "3"}};
  for (const auto& [scale, text] : cases) EXPECT_EQ(ScaleText(scale), text) << scale;
}

}  // namespace
}  // namespace ormen
