/*
 * Translates the bot's key texts into SDL keystrokes and queues them as events. StrokeOfKeyText
 * picks scancode, modifier and text; PushKeyStroke then makes a key press of them, followed by a
 * text event when there is text. No key release is sent.
 */
#include "bench/window_measure/key_strokes.h"

#include <cstring>

namespace ormen::measure {

KeyStroke StrokeOfKeyText(const std::string& key) {
  // Arrow keys come as two characters, a zero and then a letter, so "\0H" is Up while a plain "H"
  // is a typed letter.
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case 'H':
        return {SDL_SCANCODE_UP, KMOD_NONE, ""};
      case 'K':
        return {SDL_SCANCODE_LEFT, KMOD_NONE, ""};
      case 'M':
        return {SDL_SCANCODE_RIGHT, KMOD_NONE, ""};
      case 'P':
        return {SDL_SCANCODE_DOWN, KMOD_NONE, ""};
      default:
        return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
    }
  }
  if (key.size() != 1) return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
  const char c = key[0];
  switch (c) {
    case '\r':
      return {SDL_SCANCODE_RETURN, KMOD_NONE, ""};
    case '\x1b':
      return {SDL_SCANCODE_ESCAPE, KMOD_NONE, ""};
    case '\t':
      return {SDL_SCANCODE_TAB, KMOD_NONE, ""};
    case '\b':
      return {SDL_SCANCODE_BACKSPACE, KMOD_NONE, ""};
    case ' ':
      return {SDL_SCANCODE_SPACE, KMOD_NONE, key};
    // SDL places the 0 key after 9, so it cannot join the offset from SDL_SCANCODE_1 below.
    case '0':
      return {SDL_SCANCODE_0, KMOD_NONE, key};
    default:
      break;
  }
  if (c >= 'a' && c <= 'z')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), KMOD_NONE, key};
  // Same key as the small letter, with Shift: 'C' gives SDL_SCANCODE_A + 2.
  if (c >= 'A' && c <= 'Z')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A')), KMOD_LSHIFT, key};
  if (c >= '1' && c <= '9')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1')), KMOD_NONE, key};
  return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
}

void PushKeyStroke(SDL_Window* window, const KeyStroke& stroke) {
  const Uint32 window_id = window != nullptr ? SDL_GetWindowID(window) : 0;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.windowID = window_id;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = stroke.scancode;
  down.key.keysym.sym = SDL_GetKeyFromScancode(stroke.scancode);
  down.key.keysym.mod = stroke.modifiers;
  SDL_PushEvent(&down);
  if (stroke.text.empty()) return;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window_id;
  // The event is zeroed and one byte is held back, so the text stays terminated.
  std::strncpy(text.text.text, stroke.text.c_str(), sizeof text.text.text - 1);
  SDL_PushEvent(&text);
}

}  // namespace ormen::measure
