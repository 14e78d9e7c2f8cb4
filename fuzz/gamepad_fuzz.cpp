// Fuzzes the browser's gamepad readings (platform/web/web_gamepads.h, over
// the repeat of platform/window/gamepad_repeat.h). The input is a run of
// readings of six bytes each: the buttons (A, B, X, Start, up, down, left,
// right from the lowest bit), a byte whose low four bits all set mean the pad
// is unplugged and whose high four bits choose how many milliseconds passed
// since the reading before, then the stick's x and y, 16 bits each. The keys
// of each reading are checked against a model of the gamepad written here:
//  - an unplugged pad holds nothing and its stick is centred;
//  - A and Start give Enter, B Esc, X Tab, once as each is pressed, in that
//    order, never as a repeat;
//  - the d-pad holds the direction pressed last (of several pressed in one
//    reading, the last of up, down, left, right) while that one is held; its
//    release leaves none held, another still down or not;
//  - the stick points where its axis further from the centre does (the
//    vertical one at a tie), or nowhere while that axis is within 16000;
//  - each of the two gives the arrow key of a direction as it comes to be
//    held, then, while it stays held, a repeat 450 ms after that and every
//    36 ms after the one before, at most one a reading; a repeat that comes
//    a whole interval late or more starts the intervals anew from itself;
//  - after the buttons' keys come the d-pad's, then the stick's.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/web/web_gamepads.h"

namespace ormen::fuzz {
namespace {

constexpr std::uint64_t kDelay = 450;
constexpr std::uint64_t kInterval = 36;
constexpr int kDeadZone = 16000;
// Milliseconds between readings: frames of 60 and 70 a second, stalls, and
// the edges of the repeat's delay and interval.
constexpr std::array<std::uint64_t, 16> kSteps = {0,  1,   14,  16,  17,  35,  36,  37,
                                                  50, 100, 200, 414, 449, 450, 451, 2000};

enum Direction { kNone, kUp, kDown, kLeft, kRight };

std::string ArrowOf(Direction direction) {
  switch (direction) {
    case kUp:
      return std::string("\0H", 2);
    case kDown:
      return std::string("\0P", 2);
    case kLeft:
      return std::string("\0K", 2);
    case kRight:
      return std::string("\0M", 2);
    case kNone:
      break;
  }
  return {};
}

// One source of directions and the time of its next repeat.
struct Repeating {
  Direction held = kNone;
  std::uint64_t due = 0;

  void Hold(Direction now_held, std::uint64_t now, std::vector<WebPadKey>& keys) {
    if (now_held == kNone) {
      held = kNone;
      return;
    }
    if (now_held != held) {
      held = now_held;
      due = now + kDelay;
      keys.push_back({ArrowOf(now_held), false});
      return;
    }
    if (now < due) return;
    keys.push_back({ArrowOf(now_held), true});
    due = now - due >= kInterval ? now + kInterval : due + kInterval;
  }
};

Direction StickPoints(int x, int y) {
  const int across = std::abs(x);
  const int along = std::abs(y);
  if (across > along) return across < kDeadZone ? kNone : (x < 0 ? kLeft : kRight);
  return along < kDeadZone ? kNone : (y < 0 ? kUp : kDown);
}

class Model {
 public:
  std::vector<WebPadKey> Read(WebPadReading reading, std::uint64_t now) {
    if (!reading.connected) reading = WebPadReading{};
    const std::uint32_t pressed = reading.buttons & ~buttons_;
    const std::uint32_t released = buttons_ & ~reading.buttons;
    buttons_ = reading.buttons;
    std::vector<WebPadKey> keys;
    const std::array<std::pair<std::uint32_t, const char*>, 4> kButtonKeys = {
        {{kWebPadA, "\r"}, {kWebPadB, "\x1b"}, {kWebPadX, "\t"}, {kWebPadStart, "\r"}}};
    for (const auto& [bit, key] : kButtonKeys)
      if ((pressed & bit) != 0) keys.push_back({key, false});
    const std::array<std::pair<std::uint32_t, Direction>, 4> kPad = {
        {{kWebPadUp, kUp}, {kWebPadDown, kDown}, {kWebPadLeft, kLeft}, {kWebPadRight, kRight}}};
    for (const auto& [bit, direction] : kPad)
      if ((released & bit) != 0 && pad_last_ == direction) pad_last_ = kNone;
    for (const auto& [bit, direction] : kPad)
      if ((pressed & bit) != 0) pad_last_ = direction;
    pad_.Hold(pad_last_, now, keys);
    stick_.Hold(StickPoints(reading.x, reading.y), now, keys);
    return keys;
  }

 private:
  std::uint32_t buttons_ = 0;
  Direction pad_last_ = kNone;
  Repeating pad_;
  Repeating stick_;
};

std::string Describe(const std::vector<WebPadKey>& keys) {
  std::string text = "[";
  for (const WebPadKey& key : keys) text += " " + Shown(key.key) + (key.repeat ? " (repeat)" : "");
  return text + " ]";
}

int Axis(std::uint8_t low, std::uint8_t high) {
  const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  return value < -32767 ? -32767 : value;
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  WebGamepads gamepads;
  fuzz::Model model;
  std::uint64_t now = 1000;
  for (std::size_t at = 0; at + 6 <= size; at += 6) {
    const std::uint8_t* bytes = data + at;
    WebPadReading reading;
    reading.buttons = bytes[0];
    reading.connected = (bytes[1] & 0x0F) != 0x0F;
    reading.x = fuzz::Axis(bytes[2], bytes[3]);
    reading.y = fuzz::Axis(bytes[4], bytes[5]);
    now += fuzz::kSteps[bytes[1] >> 4];
    const std::vector<WebPadKey> keys = gamepads.Read(reading, now);
    const std::vector<WebPadKey> expected = model.Read(reading, now);
    bool same = keys.size() == expected.size();
    for (std::size_t i = 0; same && i < keys.size(); ++i)
      same = keys[i].key == expected[i].key && keys[i].repeat == expected[i].repeat;
    if (!same) {
      fuzz::Finding("reading " + std::to_string(at / 6 + 1) + " at " + std::to_string(now) +
                    " ms gives " + fuzz::Describe(keys) + ", the model " +
                    fuzz::Describe(expected));
    }
  }
  return 0;
}
