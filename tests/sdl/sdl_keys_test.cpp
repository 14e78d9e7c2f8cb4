// SDL's keys as the PC's: each scan code of the table is the PcKey the
// browser's KeyboardEvent.code of the same key names, so that the window and
// the page give the game the same key texts; the other keys are None, and the
// SDL_Keymod bits become the modifiers.
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/window/pc_keys.h"

namespace ormen {
namespace {

// Sends each row through two separate lookups, PcKeyOfScancode and PcKeyOfWebCode, and holds both
// to the one expected key. A key remapped for the window but not for the page, or the reverse,
// therefore fails on one of the two checks.
TEST(SdlKeys, ScanCodesAreTheKeysTheBrowserNames) {
  struct Case {
    SDL_Scancode scancode;
    std::string_view web_code;  // the same key's KeyboardEvent.code
    PcKey key;
  };
  // The keypad's 8, 4, 6 and 2 expect keys of their own, distinct from the arrows, while its 7, 5
  // and 0 expect None. Left and right Shift, Ctrl, Alt and logo keys all fall together into
  // Modifier, so the side is lost here.
  const std::vector<Case> cases = {
      {SDL_SCANCODE_RETURN, "Enter", PcKey::Enter},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter", PcKey::KeypadEnter},
      {SDL_SCANCODE_ESCAPE, "Escape", PcKey::Escape},
      {SDL_SCANCODE_BACKSPACE, "Backspace", PcKey::Backspace},
      {SDL_SCANCODE_TAB, "Tab", PcKey::Tab},
      {SDL_SCANCODE_UP, "ArrowUp", PcKey::Up},
      {SDL_SCANCODE_LEFT, "ArrowLeft", PcKey::Left},
      {SDL_SCANCODE_RIGHT, "ArrowRight", PcKey::Right},
      {SDL_SCANCODE_DOWN, "ArrowDown", PcKey::Down},
      {SDL_SCANCODE_F1, "F1", PcKey::F1},
      {SDL_SCANCODE_F2, "F2", PcKey::F2},
      {SDL_SCANCODE_F3, "F3", PcKey::F3},
      {SDL_SCANCODE_F4, "F4", PcKey::F4},
      {SDL_SCANCODE_F5, "F5", PcKey::F5},
      {SDL_SCANCODE_F6, "F6", PcKey::F6},
      {SDL_SCANCODE_F7, "F7", PcKey::F7},
      {SDL_SCANCODE_F8, "F8", PcKey::F8},
      {SDL_SCANCODE_F9, "F9", PcKey::F9},
      {SDL_SCANCODE_F10, "F10", PcKey::F10},
      {SDL_SCANCODE_KP_8, "Numpad8", PcKey::Keypad8},
      {SDL_SCANCODE_KP_4, "Numpad4", PcKey::Keypad4},
      {SDL_SCANCODE_KP_6, "Numpad6", PcKey::Keypad6},
      {SDL_SCANCODE_KP_2, "Numpad2", PcKey::Keypad2},
      {SDL_SCANCODE_LSHIFT, "ShiftLeft", PcKey::Modifier},
      {SDL_SCANCODE_RSHIFT, "ShiftRight", PcKey::Modifier},
      {SDL_SCANCODE_LCTRL, "ControlLeft", PcKey::Modifier},
      {SDL_SCANCODE_RCTRL, "ControlRight", PcKey::Modifier},
      {SDL_SCANCODE_LALT, "AltLeft", PcKey::Modifier},
      {SDL_SCANCODE_RALT, "AltRight", PcKey::Modifier},
      {SDL_SCANCODE_LGUI, "MetaLeft", PcKey::Modifier},
      {SDL_SCANCODE_RGUI, "MetaRight", PcKey::Modifier},
      // Keys whose characters come as text, and keys the game knows not.
      {SDL_SCANCODE_A, "KeyA", PcKey::None},
      {SDL_SCANCODE_8, "Digit8", PcKey::None},
      {SDL_SCANCODE_SPACE, "Space", PcKey::None},
      {SDL_SCANCODE_KP_7, "Numpad7", PcKey::None},
      {SDL_SCANCODE_KP_5, "Numpad5", PcKey::None},
      {SDL_SCANCODE_KP_0, "Numpad0", PcKey::None},
      {SDL_SCANCODE_F11, "F11", PcKey::None},
      {SDL_SCANCODE_F12, "F12", PcKey::None},
      {SDL_SCANCODE_CAPSLOCK, "CapsLock", PcKey::None},
      {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock", PcKey::None},
      {SDL_SCANCODE_HOME, "Home", PcKey::None},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since both checks below read the same for every row;
    // they are EXPECTs, so one wrong key does not hide the rows after it.
    SCOPED_TRACE(std::string(c.web_code));
    EXPECT_EQ(PcKeyOfScancode(c.scancode), c.key);
    EXPECT_EQ(PcKeyOfWebCode(c.web_code), c.key);
  }
}

TEST(SdlKeys, ModifierBits) {
  struct Case {
    const char* name;
    // Combined KMOD values are ints, which these braces accept only because they are constants
    // that fit in 16 bits; a value computed at run time would need a cast.
    Uint16 mod;
    // Designated initialisers must follow the order in which PcModifiers declares its members, and
    // those left out keep their defaults.
    PcModifiers modifiers;
  };
  // Left and right bits get separate rows, so a mapping that tests only one side fails. The last
  // row mixes sides and adds left Shift, which must leave the four expected flags as they are.
  const std::vector<Case> cases = {
      {"none", KMOD_NONE, {}},
      {"left Alt", KMOD_LALT, {.alt = true}},
      {"right Alt", KMOD_RALT, {.alt = true}},
      {"Num Lock", KMOD_NUM, {.num_lock = true}},
      {"left Ctrl", KMOD_LCTRL, {.ctrl = true}},
      {"right Ctrl", KMOD_RCTRL, {.ctrl = true}},
      {"left logo key", KMOD_LGUI, {.meta = true}},
      {"right logo key", KMOD_RGUI, {.meta = true}},
      {"Shift, Caps Lock and AltGr's mode key change nothing",
       KMOD_SHIFT | KMOD_CAPS | KMOD_MODE,
       {}},
      {"all",
       KMOD_LALT | KMOD_NUM | KMOD_RCTRL | KMOD_LGUI | KMOD_LSHIFT,
       {.alt = true, .num_lock = true, .ctrl = true, .meta = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PcModifiersOf(c.mod), c.modifiers);
  }
}

}  // namespace
}  // namespace ormen
