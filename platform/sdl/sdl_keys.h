// SDL's keyboard as the PC's keys: a key press's scan code as a PcKey and its
// modifiers (platform/window/pc_keys.h has the key texts they give). Ordinary
// characters come through SDL's text input, as typed characters.
#pragma once

#include <SDL.h>

#include "platform/window/pc_keys.h"

namespace ormen {

// The PcKey of a scan code: None for a key the table does not name (its
// character, if any, comes as text input).
PcKey PcKeyOfScancode(SDL_Scancode scancode);

// The modifiers of a key event's SDL_Keymod bits.
PcModifiers PcModifiersOf(Uint16 modifiers);

}  // namespace ormen
