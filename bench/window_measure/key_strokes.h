// The bot's keys typed as the keyboard would: SDL key events with their text.
#pragma once

#include <SDL.h>

#include <string>

namespace ormen::measure {

// A key as the keyboard gives it: a key press, and for a character its text.
struct KeyStroke {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  Uint16 modifiers = KMOD_NONE;
  std::string text;
};

// The keystroke that types a KeyText of the bot; no scancode for one it
// does not know.
KeyStroke StrokeOfKeyText(const std::string& key);

// Puts the events of a keystroke into SDL's queue, as the keyboard would.
void PushKeyStroke(SDL_Window* window, const KeyStroke& stroke);

}  // namespace ormen::measure
