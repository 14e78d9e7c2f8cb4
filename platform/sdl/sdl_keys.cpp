/*
 * Translates the two halves of an SDL key event, scan code and modifier bits, into the PC key
 * types. Both functions are pure lookups without state, and the caller combines their results into
 * a key text.
 */
#include "platform/sdl/sdl_keys.h"

namespace ormen {

// F1 to F10 follow one another in both.
static_assert(static_cast<int>(PcKey::F10) - static_cast<int>(PcKey::F1) ==
              SDL_SCANCODE_F10 - SDL_SCANCODE_F1);

PcKey PcKeyOfScancode(SDL_Scancode scancode) {
  // The offset from F1 carries over: F3 is 2 past F1 in SDL, so it becomes PcKey::F1 + 2.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
    return static_cast<PcKey>(static_cast<int>(PcKey::F1) + (scancode - SDL_SCANCODE_F1));
  // Ctrl, Shift, Alt and the logo keys, left and right.
  if (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) return PcKey::Modifier;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      return PcKey::Enter;
    case SDL_SCANCODE_KP_ENTER:
      return PcKey::KeypadEnter;
    case SDL_SCANCODE_ESCAPE:
      return PcKey::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return PcKey::Backspace;
    case SDL_SCANCODE_TAB:
      return PcKey::Tab;
    case SDL_SCANCODE_UP:
      return PcKey::Up;
    case SDL_SCANCODE_LEFT:
      return PcKey::Left;
    case SDL_SCANCODE_RIGHT:
      return PcKey::Right;
    case SDL_SCANCODE_DOWN:
      return PcKey::Down;
    case SDL_SCANCODE_KP_8:
      return PcKey::Keypad8;
    case SDL_SCANCODE_KP_4:
      return PcKey::Keypad4;
    case SDL_SCANCODE_KP_6:
      return PcKey::Keypad6;
    case SDL_SCANCODE_KP_2:
      return PcKey::Keypad2;
    default:
      return PcKey::None;
  }
}

// Each mask covers the left and the right key, so either one sets the flag; Shift has no flag and
// is left out.
PcModifiers PcModifiersOf(Uint16 modifiers) {
  return PcModifiers{.alt = (modifiers & KMOD_ALT) != 0,
                     .num_lock = (modifiers & KMOD_NUM) != 0,
                     .ctrl = (modifiers & KMOD_CTRL) != 0,
                     .meta = (modifiers & KMOD_GUI) != 0};
}

}  // namespace ormen
