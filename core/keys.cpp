#include "core/keys.h"

namespace ormen {

void DrainKeys(Game& game) {
  while (!game.display.PollKey().empty()) {
  }
}

// The display lets a frame pass for each empty poll after the first, so the
// wait goes on frame by frame.
void WaitForKey(Game& game) {
  while (game.display.PollKey().empty()) {
  }
}

PlayKey DecodePlayKey(const Text& key) {
  // Compared whole and in this order; the keypad digits steer like the arrows.
  if (key == "4" || key == kLeftKey) return PlayKey::Left;
  if (key == "6" || key == kRightKey) return PlayKey::Right;
  if (key == "8" || key == kUpKey) return PlayKey::Up;
  if (key == "2" || key == "5" || key == kDownKey) return PlayKey::Down;
  if (key == kEscKey) return PlayKey::Esc;
  if (key == kEnterKey) return PlayKey::Enter;
  if (key == kAltF4Key) return PlayKey::AltF4;
  return PlayKey::Other;
}

}  // namespace ormen
