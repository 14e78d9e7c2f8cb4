// How a gamepad's d-pad and left stick become arrow keys, without SDL: the
// stick's dead zone and dominant axis, and the repeat of a held direction as
// a held arrow key repeats. Time comes in as milliseconds on any steady clock.
#pragma once

#include <cstdint>

#include "platform/machine/text.h"

namespace ormen {

enum class PadDirection : std::uint8_t { None, Up, Down, Left, Right };

// The buttons that give keys: A and Start give Enter, B gives Esc, X gives
// Tab (the recent names at the name entry).
enum class PadButton : std::uint8_t { A, B, X, Start };
Text KeyOfPadButton(PadButton button);

// A stick axis nearer the centre than this (of 32767) counts as centred.
inline constexpr int kStickDeadZone = 16000;
// A held direction gives its key again after this long, then once every
// interval (about 28 a second), as a held arrow key does.
inline constexpr std::uint64_t kPadRepeatDelayMs = 450;
inline constexpr std::uint64_t kPadRepeatIntervalMs = 36;

// The direction of a stick at (x, y), y growing downwards as SDL has it: the
// axis further from the centre decides (vertical at a tie), and the stick is
// centred while that axis is inside the dead zone.
PadDirection StickDirection(int x, int y);

// The arrow key of a direction; the empty text for None.
Text ArrowKeyOf(PadDirection direction);

// A d-pad's four buttons as one held direction: the one pressed last, while it
// is held. Releasing it leaves nothing held even if another is still down, as
// the keyboard stops repeating when the last arrow key pressed comes up.
class DpadButtons {
 public:
  void Press(PadDirection direction) { held_ = direction; }
  void Release(PadDirection direction) {
    if (held_ == direction) held_ = PadDirection::None;
  }
  PadDirection Held() const { return held_; }

 private:
  PadDirection held_ = PadDirection::None;
};

// A key a direction gives: none, the first of a push, or a repeat.
struct PadKey {
  PadDirection direction = PadDirection::None;
  bool repeat = false;
  friend bool operator==(const PadKey&, const PadKey&) = default;
};

// The repeat of one source of directions (a d-pad, a stick). Step is told the
// direction held now, at every change and once a frame, and answers with the
// key to give: the direction's key as soon as it is pushed (or changed to),
// then after kPadRepeatDelayMs one each kPadRepeatIntervalMs until it is
// released. At most one key a step; after a stall the repeats go on from
// then rather than coming in a burst.
class DirectionRepeat {
 public:
  PadKey Step(PadDirection held, std::uint64_t now_ms);
  PadDirection Held() const { return held_; }

 private:
  PadDirection held_ = PadDirection::None;
  std::uint64_t next_ms_ = 0;  // when the next repeat is due
};

// A stick's two axes read as one direction, with its repeat. One report of
// the pad moves both axes but comes as two events, x and then y; read one at
// a time, a diagonal would first pass through x alone and give its key. So a
// new value waits until the reading is settled: when the same axis moves
// again (the next report), on the next event that is no axis's, and once a
// frame.
class PadStick {
 public:
  PadKey MoveX(int value, std::uint64_t now_ms);
  PadKey MoveY(int value, std::uint64_t now_ms);
  // Reads the stick as it is now: the key of a push or of a repeat due.
  PadKey Settle(std::uint64_t now_ms);
  // Whether a moved axis waits to be read.
  bool Pending() const { return x_pending_ || y_pending_; }
  PadDirection Held() const { return repeat_.Held(); }

 private:
  int x_ = 0;
  int y_ = 0;
  bool x_pending_ = false;
  bool y_pending_ = false;
  DirectionRepeat repeat_;
};

}  // namespace ormen
