/*
 * Reduces a pad's raw state to arrow keys, with the time passed in by the caller. PadStick stores
 * axis values and puts off judging them; Settle turns the pair into one direction through
 * StickDirection, and DirectionRepeat::Step decides whether that gives a first key, a repeat or
 * nothing.
 */
#include "platform/window/gamepad_repeat.h"

#include <cstdlib>

#include "platform/machine/key_texts.h"

namespace ormen {

Text KeyOfPadButton(PadButton button) {
  switch (button) {
    case PadButton::A:
    case PadButton::Start:
      return kEnterKey;
    case PadButton::B:
      return kEscKey;
    case PadButton::X:
      return Text(1, '\t');
  }
  return {};
}

PadDirection StickDirection(int x, int y) {
  const int across = std::abs(x);
  const int along = std::abs(y);
  // (20000, -18000) gives Right, and a tie such as (-20000, 20000) falls through to Down.
  if (across > along) {
    if (across < kStickDeadZone) return PadDirection::None;
    return x < 0 ? PadDirection::Left : PadDirection::Right;
  }
  if (along < kStickDeadZone) return PadDirection::None;
  return y < 0 ? PadDirection::Up : PadDirection::Down;
}

Text ArrowKeyOf(PadDirection direction) {
  switch (direction) {
    case PadDirection::Up:
      return kUpKey;
    case PadDirection::Down:
      return kDownKey;
    case PadDirection::Left:
      return kLeftKey;
    case PadDirection::Right:
      return kRightKey;
    case PadDirection::None:
      break;
  }
  return {};
}

PadKey DirectionRepeat::Step(PadDirection held, std::uint64_t now_ms) {
  if (held == PadDirection::None) {
    held_ = PadDirection::None;
    return {};
  }
  // Swinging straight from one direction to another also lands here, so the full delay starts
  // over.
  if (held != held_) {
    held_ = held;
    next_ms_ = now_ms + kPadRepeatDelayMs;
    return {held, false};
  }
  if (now_ms < next_ms_) return {};
  next_ms_ += kPadRepeatIntervalMs;
  // After a stall the schedule is dropped: a repeat due at 1450 but stepped at 2000 sets the next
  // to 2036, not 1486.
  if (next_ms_ <= now_ms) next_ms_ = now_ms + kPadRepeatIntervalMs;
  return {held, true};
}

PadKey PadStick::MoveX(int value, std::uint64_t now_ms) {
  // An x still pending belongs to the previous report, so that pair is settled before x_ is
  // overwritten.
  const PadKey key = x_pending_ ? Settle(now_ms) : PadKey{};
  x_ = value;
  x_pending_ = true;
  return key;
}

PadKey PadStick::MoveY(int value, std::uint64_t now_ms) {
  const PadKey key = y_pending_ ? Settle(now_ms) : PadKey{};
  y_ = value;
  y_pending_ = true;
  return key;
}

PadKey PadStick::Settle(std::uint64_t now_ms) {
  x_pending_ = false;
  y_pending_ = false;
  return repeat_.Step(StickDirection(x_, y_), now_ms);
}

}  // namespace ormen
