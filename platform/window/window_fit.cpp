/*
 * Works out the window's inside size. FitWindow takes the decorations off the usable area, then
 * tries the scale asked for, then the size asked for, and falls back on LargestFit.
 */
#include "platform/window/window_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ormen {

namespace {

// The largest 4:3 size of whole pixels that fits `room` (at least 4x3), as
// a whole scale when one is close enough to it.
ScreenArea LargestFit(ScreenArea room) {
  // Counting in units of 4x3 keeps the shape exact: a room of 1000x700 gives 233 units, so
  // 932x699. There a whole scale of 1 is 640 wide, under 95% of 932, and is not taken; in 1320x990
  // a scale of 2 is, since 1280 is over 1254.
  const int unit = std::max(1, std::min(room.width / 4, room.height / 3));
  const int whole = 4 * unit / kPictureWidth;
  if (whole >= 1 && kPictureWidth * whole >= (1.0 - kWholeScaleTolerance) * 4 * unit)
    return {kPictureWidth * whole, kPictureHeight * whole};
  return {4 * unit, 3 * unit};
}

}  // namespace

std::string ScaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", scale);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  // The point stops the loop above, so "10.00" becomes "10" and not "1".
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

WindowFit FitWindow(ScreenArea usable, Decorations decorations, WindowAsk ask) {
  const ScreenArea room{std::max(1, usable.width - decorations.left - decorations.right),
                        std::max(1, usable.height - decorations.top - decorations.bottom)};
  const ScreenArea largest = LargestFit(room);
  // A scale wins over a size when both are set.
  if (ask.scale > 0) {
    const int width = static_cast<int>(std::lround(kPictureWidth * ask.scale));
    const int height = static_cast<int>(std::lround(kPictureHeight * ask.scale));
    if (width <= room.width && height <= room.height) return {width, height, ""};
    return {largest.width, largest.height,
            "--scale " + ScaleText(ask.scale) + " does not fit the screen (" +
                std::to_string(usable.width) + "x" + std::to_string(usable.height) + " usable): " +
                ScaleText(static_cast<double>(largest.width) / kPictureWidth) + " instead"};
  }
  if (ask.width > 0 && ask.height > 0) {
    if (ask.width <= room.width && ask.height <= room.height) return {ask.width, ask.height, ""};
    // Smaller by one factor on both axes, so that its shape stays.
    const std::int64_t w = ask.width;
    const std::int64_t h = ask.height;
    // Compares room.width / w with room.height / h by cross-multiplying, in 64 bits so that the
    // products fit. The tighter axis fills the room: 1600x1200 in 1912x992 is bound by height and
    // becomes 1322x992.
    if (room.width * h <= room.height * w)
      return {room.width, std::max(1, static_cast<int>(h * room.width / w)), ""};
    return {std::max(1, static_cast<int>(w * room.height / h)), room.height, ""};
  }
  return {largest.width, largest.height, ""};
}

}  // namespace ormen
