// The keys the window keeps for itself, for every backend: F1 opens the help
// card and any key then closes it without reaching the game, Alt+Enter goes
// fullscreen and back, F2 turns sound on and off. The rest goes to the game.
// The backend names its key presses as PcKeys and does what the answer says.
#pragma once

#include <cstdint>

#include "platform/window/pc_keys.h"

namespace ormen {

// A key press as the window sees it.
struct KeyPress {
  PcKey key = PcKey::None;
  PcModifiers modifiers;
  bool repeat = false;  // a held key's repeat
};

// Whether a press is a new press of a key of its own, neither a held key's
// repeat nor a modifier: what answers a wait for any key.
bool IsNewPress(const KeyPress& press);

// What the window does with a key press.
enum class WindowKeyAction : std::uint8_t {
  Nothing,           // the window's key, with nothing to do now (held, or no window yet)
  OpenHelp,          // the help card shows over the picture
  CloseHelp,         // the help card goes; the key goes no further
  ToggleFullscreen,  // between the window and the fullscreen desktop
  ToggleSound,       // sound on or off
  ToGame,            // the game's key: its key text, if it has one, goes to the game
};

// The window's keys and whether the help card shows. A held key repeats only
// what goes to the game: a held F1, F2 or Alt+Enter acts once.
class WindowKeys {
 public:
  // A key press. `window_open` is whether the window is open: before it
  // there is no picture to show the help over and nothing to go fullscreen,
  // and F1 and Alt+Enter do nothing (they still never reach the game).
  WindowKeyAction OnKeyPress(const KeyPress& press, bool window_open);

  // Typed characters that come apart from their key press (SDL's text
  // input): whether they go to the game. Not while the help shows, nor those
  // of the key press that closed it.
  bool OnTextInput();

  // A gamepad button's key: whether it goes to the game. While the help
  // shows, a new push closes it, and neither it nor a repeat goes further.
  bool OnPadKey(bool repeat);

  bool HelpShown() const { return help_shown_; }

 private:
  bool help_shown_ = false;
  bool swallow_text_ = false;  // the text of the key press that closed the help
};

}  // namespace ormen
