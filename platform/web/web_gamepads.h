// The browser's gamepads as keys: the Gamepad API is read once a frame (all
// pads' buttons together, the first pad's stick), and the changes since the
// last reading become the keys the desktop's gamepads give, with the same
// repeat of a held direction (platform/window/gamepad_repeat.h). Pure: the
// reading comes in, so it is tested natively.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/text.h"
#include "platform/window/gamepad_repeat.h"

namespace ormen {

// The buttons of a reading, as bits (the standard mapping's A, B, X, Start
// and the d-pad).
enum WebPadBit : std::uint32_t {
  kWebPadA = 1U << 0,
  kWebPadB = 1U << 1,
  kWebPadX = 1U << 2,
  kWebPadStart = 1U << 3,
  kWebPadUp = 1U << 4,
  kWebPadDown = 1U << 5,
  kWebPadLeft = 1U << 6,
  kWebPadRight = 1U << 7,
};

struct WebPadReading {
  bool connected = false;
  std::uint32_t buttons = 0;  // WebPadBit
  int x = 0;                  // the stick, -32767 to 32767, y growing downwards
  int y = 0;
};

struct WebPadKey {
  Text key;
  bool repeat = false;
};

class WebGamepads {
 public:
  // The keys of this frame's reading, taken at `now_ms`.
  std::vector<WebPadKey> Read(const WebPadReading& reading, std::uint64_t now_ms);

 private:
  std::uint32_t held_ = 0;
  DpadButtons dpad_;
  DirectionRepeat dpad_repeat_;
  PadStick stick_;
};

}  // namespace ormen
