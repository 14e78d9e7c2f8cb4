/*
 * Turns SDL key presses and text input into the texts the game reads as keys. A press is matched
 * by its scancode, and one that has no text here gives the empty Text; typed characters go through
 * the code page conversion instead. Nothing is kept between calls.
 */
#include "platform/sdl/sdl_keys.h"

#include "platform/machine/key_texts.h"

namespace ormen {

namespace {

// Relies on SDL numbering F1 to F10 consecutively: F4 gives 3 + 1 = 4. F11, F12 and all other keys
// give 0.
int FunctionKeyNumber(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
    return scancode - SDL_SCANCODE_F1 + 1;
  return 0;
}

// The keypad's arrow keys, while Num Lock is off.
char KeypadArrow(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8:
      return kScanUp;
    case SDL_SCANCODE_KP_4:
      return kScanLeft;
    case SDL_SCANCODE_KP_6:
      return kScanRight;
    case SDL_SCANCODE_KP_2:
      return kScanDown;
    default:
      return 0;
  }
}

}  // namespace

bool IsFullscreenToggle(SDL_Scancode scancode, Uint16 modifiers) {
  return (modifiers & KMOD_ALT) != 0 &&
         (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER);
}

Text KeyTextOfKeyPress(SDL_Scancode scancode, Uint16 modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      // Alt+Enter gives no text because IsFullscreenToggle claims it; otherwise the same press
      // would also count as Enter.
      return alt ? Text{} : Text(1, '\r');
    case SDL_SCANCODE_ESCAPE:
      return Text(1, '\x1b');
    case SDL_SCANCODE_BACKSPACE:
      return Text(1, '\b');
    case SDL_SCANCODE_TAB:
      return Text(1, '\t');
    case SDL_SCANCODE_UP:
      return ExtendedKey(kScanUp);
    case SDL_SCANCODE_LEFT:
      return ExtendedKey(kScanLeft);
    case SDL_SCANCODE_RIGHT:
      return ExtendedKey(kScanRight);
    case SDL_SCANCODE_DOWN:
      return ExtendedKey(kScanDown);
    default:
      break;
  }
  // kScanF1 and kScanAltF1 are already the codes of F1 itself, hence the - 1: Alt+F4 gives
  // kScanAltF1 + 3.
  if (const int f = FunctionKeyNumber(scancode); f != 0)
    return ExtendedKey(static_cast<char>((alt ? kScanAltF1 : kScanF1) + f - 1));
  // With Num Lock on, the keypad's digits arrive as text input.
  if ((modifiers & KMOD_NUM) == 0) {
    if (const char arrow = KeypadArrow(scancode); arrow != 0) return ExtendedKey(arrow);
  }
  return {};
}

std::vector<Text> KeyTextsOfTextInput(std::string_view utf8) {
  std::vector<Text> keys;
  for (const char code : Cp437(utf8)) keys.emplace_back(1, code);
  return keys;
}

}  // namespace ormen
