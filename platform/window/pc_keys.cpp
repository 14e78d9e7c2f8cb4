/*
 * Turns key presses, given as a PcKey or as a browser's keydown strings, into the key texts the
 * game reads. KeyTextOfPcKey holds the fixed texts; the browser path looks its code up in
 * kWebCodes, then settles between the typed character and the fixed text. No state is kept between
 * calls, so a press gives the same result whatever came before it. The tests for the window's own
 * keys stand apart: KeyTextOfPcKey does not consult them, and F1 and F2 still get a key text
 * there.
 */
#include "platform/window/pc_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/machine/key_texts.h"

namespace ormen {

namespace {

// The key's number, 1 to 10, or 0 for any other key. The subtraction needs F1 to F10 to stay
// adjacent and in order in PcKey: F3 stands two places after F1, so it gives 3.
int FunctionKeyNumber(PcKey key) {
  if (key >= PcKey::F1 && key <= PcKey::F10)
    return static_cast<int>(key) - static_cast<int>(PcKey::F1) + 1;
  return 0;
}

// A range test over the enum's order 8, 4, 6, 2: a key added between Keypad8 and Keypad2 would
// count as an arrow too.
bool IsKeypadArrow(PcKey key) { return key >= PcKey::Keypad8 && key <= PcKey::Keypad2; }

// The browser's names of the table's keys. The logo keys were "OSLeft" and
// "OSRight" in older Firefox.
constexpr auto kWebCodes = std::to_array<std::pair<std::string_view, PcKey>>({
    {"Enter", PcKey::Enter},
    {"NumpadEnter", PcKey::KeypadEnter},
    {"Escape", PcKey::Escape},
    {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},
    {"ArrowUp", PcKey::Up},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"ArrowDown", PcKey::Down},
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"Numpad8", PcKey::Keypad8},
    {"Numpad4", PcKey::Keypad4},
    {"Numpad6", PcKey::Keypad6},
    {"Numpad2", PcKey::Keypad2},
    {"ShiftLeft", PcKey::Modifier},
    {"ShiftRight", PcKey::Modifier},
    {"ControlLeft", PcKey::Modifier},
    {"ControlRight", PcKey::Modifier},
    {"AltLeft", PcKey::Modifier},
    {"AltRight", PcKey::Modifier},
    {"MetaLeft", PcKey::Modifier},
    {"MetaRight", PcKey::Modifier},
    {"OSLeft", PcKey::Modifier},
    {"OSRight", PcKey::Modifier},
});

// Whether `text` is one character: well-formed UTF-8 of one code point.
bool IsOneCharacter(std::string_view text) {
  if (text.empty() || !IsWellFormedUtf8(text)) return false;
  // Well-formed UTF-8 has exactly one byte per code point that is not 10xxxxxx, so "é" (C3 A9)
  // counts 1 and "Dead" counts 4.
  const auto leads = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return leads == 1;
}

}  // namespace

Text KeyTextOfPcKey(PcKey key, const PcModifiers& modifiers) {
  switch (key) {
    case PcKey::Enter:
    case PcKey::KeypadEnter:
      return modifiers.alt ? Text{} : kEnterKey;
    case PcKey::Escape:
      return kEscKey;
    case PcKey::Backspace:
      return Text(1, '\b');
    case PcKey::Tab:
      return Text(1, '\t');
    case PcKey::Up:
      return kUpKey;
    case PcKey::Left:
      return kLeftKey;
    case PcKey::Right:
      return kRightKey;
    case PcKey::Down:
      return kDownKey;
    case PcKey::Keypad8:
      return modifiers.num_lock ? Text{} : kUpKey;
    case PcKey::Keypad4:
      return modifiers.num_lock ? Text{} : kLeftKey;
    case PcKey::Keypad6:
      return modifiers.num_lock ? Text{} : kRightKey;
    case PcKey::Keypad2:
      return modifiers.num_lock ? Text{} : kDownKey;
    default:
      break;
  }
  // Alt only swaps the base scan code; F3 gives f = 3, so the base plus 2.
  if (const int f = FunctionKeyNumber(key); f != 0)
    return ExtendedKey(static_cast<char>((modifiers.alt ? kScanAltF1 : kScanF1) + f - 1));
  return {};
}

bool IsFullscreenToggle(PcKey key, const PcModifiers& modifiers) {
  return modifiers.alt && (key == PcKey::Enter || key == PcKey::KeypadEnter);
}

bool IsSoundToggle(PcKey key) { return key == PcKey::F2; }

bool IsHelpKey(PcKey key) { return key == PcKey::F1; }

std::vector<Text> KeyTextsOfCharacters(std::string_view utf8) {
  std::vector<Text> keys;
  for (const char code : Cp437(utf8)) {
    if (code != '\0') keys.emplace_back(1, code);
  }
  return keys;
}

PcKey PcKeyOfWebCode(std::string_view code) {
  for (const auto& [name, key] : kWebCodes) {
    if (name == code) return key;
  }
  return PcKey::None;
}

Text KeyTextOfWebKeyDown(std::string_view code, std::string_view key,
                         const PcModifiers& modifiers) {
  const PcKey pc_key = PcKeyOfWebCode(code);
  // Ctrl or the logo key makes a letter a shortcut, not a character; Ctrl
  // with Alt is AltGr where the system reports it so (Windows).
  const bool shortcut = modifiers.meta || (modifiers.ctrl && !modifiers.alt);
  Text character;
  if (IsOneCharacter(key) && !shortcut) {
    const std::vector<Text> keys = KeyTextsOfCharacters(key);
    // A character outside code page 437, such as "€", leaves no key text, and `character` stays
    // empty.
    if (!keys.empty()) character = keys.front();
  }
  // The keypad says what it typed: a digit is Num Lock on, also where the
  // browser cannot tell Num Lock's state.
  if (IsKeypadArrow(pc_key) && !character.empty()) return character;
  // The table outranks the character, so a Modifier press ends here with the empty text.
  if (pc_key != PcKey::None) return KeyTextOfPcKey(pc_key, modifiers);
  return character;
}

}  // namespace ormen
