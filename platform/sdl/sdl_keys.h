// The PC keyboard as the game reads it, made from SDL's key events: ordinary
// characters from text input, the control keys and the extended keys (code 0
// and a scan code) from key presses.
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/machine/text.h"

namespace ormen {

// The KeyText of a key press, or the empty text for a key that gives none
// here: characters come through text input instead, and the keypad's keys
// without an arrow on them are ignored while Num Lock is off.
Text KeyTextOfKeyPress(SDL_Scancode scancode, Uint16 modifiers);

// Alt+Enter switches between the window and the fullscreen desktop.
bool IsFullscreenToggle(SDL_Scancode scancode, Uint16 modifiers);

// The KeyTexts of a text input, one per character; characters outside code
// page 437 are dropped.
std::vector<Text> KeyTextsOfTextInput(std::string_view utf8);

}  // namespace ormen
