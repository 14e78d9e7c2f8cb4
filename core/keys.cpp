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
  if (key == "4" || key == ExtendedKey('K')) return PlayKey::Left;
  if (key == "6" || key == ExtendedKey('M')) return PlayKey::Right;
  if (key == "8" || key == ExtendedKey('H')) return PlayKey::Up;
  if (key == "2" || key == "5" || key == ExtendedKey('P')) return PlayKey::Down;
  if (key == "\x1b") return PlayKey::Esc;
  if (key == "\r") return PlayKey::Enter;
  if (key == ExtendedKey(107)) return PlayKey::AltF4;
  return PlayKey::Other;
}

}  // namespace ormen
