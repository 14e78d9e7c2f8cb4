// Small keyboard operations shared by the game's screens.
#pragma once

#include "core/game.h"

namespace ormen {

// Throws away every waiting key; never waits.
void DrainKeys(Game& game);
// Waits for a key (polling, a frame at a time) and throws it away; an
// extended key is consumed whole.
void WaitForKey(Game& game);

// The KeyText of an extended key: the character with code 0, then the scan code.
inline Text ExtendedKey(char scan_code) { return Text(1, '\0') + scan_code; }

// The keys the game's screens test, as the keyboard delivers them.
inline const Text kEnterKey = "\r";
inline const Text kEscKey = "\x1b";
inline const Text kUpKey = ExtendedKey('H');
inline const Text kLeftKey = ExtendedKey('K');
inline const Text kRightKey = ExtendedKey('M');
inline const Text kDownKey = ExtendedKey('P');
inline const Text kAltF4Key = ExtendedKey(107);

// What a key does in the play loop.
enum class PlayKey { Other, Left, Right, Up, Down, Esc, Enter, AltF4 };
PlayKey DecodePlayKey(const Text& key);

}  // namespace ormen
