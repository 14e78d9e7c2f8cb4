#include "platform/sdl_keys.h"

namespace ormen {

namespace {

Text Extended(int scan_code) { return Text{'\0', static_cast<char>(scan_code)}; }

// The PC scan codes of the arrow keys.
constexpr int kScanUp = 72;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanDown = 80;
// F1 to F10 are 59 to 68; with Alt held, 104 to 113 (Alt+F4 is 107).
constexpr int kScanF1 = 59;
constexpr int kScanAltF1 = 104;

int FunctionKeyNumber(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
    return scancode - SDL_SCANCODE_F1 + 1;
  return 0;
}

// The keypad's arrow keys, while Num Lock is off.
int KeypadArrow(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return kScanUp;
    case SDL_SCANCODE_KP_4: return kScanLeft;
    case SDL_SCANCODE_KP_6: return kScanRight;
    case SDL_SCANCODE_KP_2: return kScanDown;
    default: return 0;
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
    case SDL_SCANCODE_KP_ENTER: return alt ? Text{} : Text(1, '\r');
    case SDL_SCANCODE_ESCAPE: return Text(1, '\x1b');
    case SDL_SCANCODE_BACKSPACE: return Text(1, '\b');
    case SDL_SCANCODE_TAB: return Text(1, '\t');
    case SDL_SCANCODE_UP: return Extended(kScanUp);
    case SDL_SCANCODE_LEFT: return Extended(kScanLeft);
    case SDL_SCANCODE_RIGHT: return Extended(kScanRight);
    case SDL_SCANCODE_DOWN: return Extended(kScanDown);
    default: break;
  }
  if (const int f = FunctionKeyNumber(scancode); f != 0)
    return Extended((alt ? kScanAltF1 : kScanF1) + f - 1);
  // With Num Lock on, the keypad's digits arrive as text input.
  if ((modifiers & KMOD_NUM) == 0) {
    if (const int arrow = KeypadArrow(scancode); arrow != 0) return Extended(arrow);
  }
  return {};
}

std::vector<Text> KeyTextsOfTextInput(std::string_view utf8) {
  std::vector<Text> keys;
  for (const char code : Cp437(utf8)) keys.emplace_back(1, code);
  return keys;
}

}  // namespace ormen
