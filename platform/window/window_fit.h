// How large the window opens: the largest 4:3 window that fits the screen's
// usable area (the screen less its panels) beside the window manager's
// decorations, at any size, not only at whole multiples of 640x480; a whole
// multiple when one is within kWholeScaleTolerance of that. A scale or a size
// asked for is taken as it is when it fits, and reduced to the largest fit
// when it does not: a window never opens larger than the usable area.
//
// Pure: the size depends only on its arguments.
#pragma once

#include <string>

namespace ormen {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
// A whole scale is taken when its window is at least this share of the
// largest that fits (1280x960 for 1320x990): pixels of one size each.
inline constexpr double kWholeScaleTolerance = 0.05;

struct ScreenArea {
  int width = 0;
  int height = 0;
};

// The window manager's frame around the window's inside, in pixels.
struct Decorations {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  friend bool operator==(const Decorations&, const Decorations&) = default;
};

// What is taken for the decorations while they are unknown: a title bar and
// thin borders.
inline constexpr Decorations kDecorationAllowance{4, 4, 40, 8};

// What the player asked for, if anything: a scale (--scale; 0 when none), or
// else a size (the window's size of an earlier run; 0 when none).
struct WindowAsk {
  double scale = 0;
  int width = 0;
  int height = 0;
};

struct WindowFit {
  int width = 0;
  int height = 0;
  // For a scale reduced to fit: the line that says so ("--scale 3 does not
  // fit the screen (1920x1040 usable): 2 instead"), else "".
  std::string note;
};

WindowFit FitWindow(ScreenArea usable, Decorations decorations, WindowAsk ask);

// A scale as the messages write it: at most two decimals, no trailing zeros
// ("2", "1.5", "1.44").
std::string ScaleText(double scale);

}  // namespace ormen
