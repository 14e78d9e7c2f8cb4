// The PC keyboard as the game reads it, for every backend: the keys the game
// tells apart, the key text each gives (one character for an ordinary key,
// code 0 and the scan code for an extended key), the keys the window keeps
// for itself, and typed characters as code page 437. A backend only names
// its toolkit's keys as PcKeys (SDL's scan codes in platform/sdl, the
// browser's KeyboardEvent.code here), so that the window and the page give
// the game the same keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine/text.h"

namespace ormen {

// The keys that give a key text of their own, or that the window acts on.
// The others give theirs as typed characters (letters, digits, the blank,
// the keypad's digits while Num Lock is on), or nothing.
enum class PcKey : std::uint8_t {
  None,      // a key of no key text of its own
  Modifier,  // Shift, Ctrl, Alt, AltGr, the logo keys: held with others, no press alone
  Enter,
  KeypadEnter,
  Escape,
  Backspace,
  Tab,
  Up,
  Left,
  Right,
  Down,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  // The keypad's keys with an arrow on them.
  Keypad8,
  Keypad4,
  Keypad6,
  Keypad2,
};

// The modifiers held at a key press. Ctrl and the logo key change no key
// text of the table; they tell a browser's character from a shortcut.
struct PcModifiers {
  bool alt = false;
  bool num_lock = false;
  bool ctrl = false;
  bool meta = false;
  friend bool operator==(const PcModifiers&, const PcModifiers&) = default;
};

// The key text of a key press, or the empty text for a key that gives none:
// Alt+Enter (the window's), the keypad's arrow keys while Num Lock is on
// (their digits come as characters), None and Modifier. Alt+F1 to Alt+F10
// have scan codes of their own.
Text KeyTextOfPcKey(PcKey key, const PcModifiers& modifiers);

// Alt+Enter, either Enter: between the window and the fullscreen desktop.
bool IsFullscreenToggle(PcKey key, const PcModifiers& modifiers);
// F2, with any modifiers: sound on and off.
bool IsSoundToggle(PcKey key);
// F1, with any modifiers: the help card.
bool IsHelpKey(PcKey key);

// The key texts of typed characters (UTF-8), one per character; characters
// outside code page 437 are dropped, and so is NUL, which alone would read
// as the start of an extended key.
std::vector<Text> KeyTextsOfCharacters(std::string_view utf8);

// --- The browser's keys

// The PcKey of a KeyboardEvent.code ("ArrowUp", "NumpadEnter", "F1",
// "ShiftLeft" ...); None for a code not in the table ("KeyA", "Digit1").
PcKey PcKeyOfWebCode(std::string_view code);

// The key text of a keydown from its KeyboardEvent.code, KeyboardEvent.key
// and modifiers: the table's text when the code is one of its keys; else
// the character `key` holds (when it is one character, not a name such as
// "Shift" or "Dead") in code page 437, unless Ctrl or the logo key makes it
// a shortcut. Ctrl and Alt together are AltGr as some systems report it,
// and give their character. A keypad key whose `key` is a digit gives the
// digit, as with Num Lock on. Empty when the keydown gives the game nothing.
Text KeyTextOfWebKeyDown(std::string_view code, std::string_view key, const PcModifiers& modifiers);

}  // namespace ormen
