/*
 * Compares each polled reading's button bits with those kept from the last one and turns the
 * differences into keys. Face buttons give one key per press and never repeat, while the d-pad and
 * the stick each run their own repeat timer, so holding both gives keys from both. Read has to run
 * every frame even when nothing moved, since a repeat falls due only inside it.
 */
#include "platform/web/web_gamepads.h"

#include <array>
#include <utility>

namespace ormen {

namespace {

constexpr std::array<std::pair<std::uint32_t, PadDirection>, 4> kDpad = {{
    {kWebPadUp, PadDirection::Up},
    {kWebPadDown, PadDirection::Down},
    {kWebPadLeft, PadDirection::Left},
    {kWebPadRight, PadDirection::Right},
}};

constexpr std::array<std::pair<std::uint32_t, PadButton>, 4> kButtons = {{
    {kWebPadA, PadButton::A},
    {kWebPadB, PadButton::B},
    {kWebPadX, PadButton::X},
    {kWebPadStart, PadButton::Start},
}};

void Give(std::vector<WebPadKey>& keys, const PadKey& key) {
  if (key.direction != PadDirection::None) keys.push_back({ArrowKeyOf(key.direction), key.repeat});
}

}  // namespace

std::vector<WebPadKey> WebGamepads::Read(const WebPadReading& reading, std::uint64_t now_ms) {
  // A pad unplugged lets go of everything it held.
  const WebPadReading now = reading.connected ? reading : WebPadReading{};
  // With 0b0011 held and 0b0110 now, pressed is 0b0100 and released is 0b0001.
  const std::uint32_t pressed = now.buttons & ~held_;
  const std::uint32_t released = held_ & ~now.buttons;
  held_ = now.buttons;
  std::vector<WebPadKey> keys;
  for (const auto& [bit, button] : kButtons)
    if ((pressed & bit) != 0) keys.push_back({KeyOfPadButton(button), false});
  for (const auto& [bit, direction] : kDpad)
    if ((released & bit) != 0) dpad_.Release(direction);
  // When two directions go down in one reading, the later in kDpad wins: Up with Right gives
  // Right.
  for (const auto& [bit, direction] : kDpad)
    if ((pressed & bit) != 0) dpad_.Press(direction);
  Give(keys, dpad_repeat_.Step(dpad_.Held(), now_ms));
  // Both axes come in one reading: moved together, settled at once.
  stick_.MoveX(now.x, now_ms);
  stick_.MoveY(now.y, now_ms);
  // The keys MoveX and MoveY return can be dropped: the last Settle left no axis pending, so both
  // return none.
  Give(keys, stick_.Settle(now_ms));
  return keys;
}

}  // namespace ormen
