#include "core/keys.h"

namespace ormen {

void DrainKeys(Game& game) {
  while (!game.display.PollKey().empty()) {
  }
}

// Frame by frame, as a loop of polls waits: nothing is drawn until the key
// comes, so a check of a replay lets the frames before it pass at once.
void WaitForKey(Game& game) { game.display.WaitForKey(); }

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
