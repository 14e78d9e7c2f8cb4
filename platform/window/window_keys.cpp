#include "platform/window/window_keys.h"

namespace ormen {

bool IsNewPress(const KeyPress& press) { return !press.repeat && press.key != PcKey::Modifier; }

WindowKeyAction WindowKeys::OnKeyPress(const KeyPress& press, bool window_open) {
  // Only the text that follows this very press can be its own.
  swallow_text_ = false;
  if (help_shown_) {
    if (!IsNewPress(press)) return WindowKeyAction::Nothing;
    help_shown_ = false;
    swallow_text_ = true;
    return WindowKeyAction::CloseHelp;
  }
  const bool acts = window_open && !press.repeat;
  if (IsHelpKey(press.key)) {
    if (!acts) return WindowKeyAction::Nothing;
    help_shown_ = true;
    return WindowKeyAction::OpenHelp;
  }
  if (IsFullscreenToggle(press.key, press.modifiers))
    return acts ? WindowKeyAction::ToggleFullscreen : WindowKeyAction::Nothing;
  // Sound needs no window: it can be turned off before the window opens.
  if (IsSoundToggle(press.key))
    return press.repeat ? WindowKeyAction::Nothing : WindowKeyAction::ToggleSound;
  if (press.key == PcKey::Modifier) return WindowKeyAction::Nothing;
  return WindowKeyAction::ToGame;
}

bool WindowKeys::OnTextInput() {
  if (help_shown_ || swallow_text_) {
    swallow_text_ = false;
    return false;
  }
  return true;
}

bool WindowKeys::OnPadKey(bool repeat) {
  if (!help_shown_) return true;
  if (!repeat) help_shown_ = false;
  return false;
}

}  // namespace ormen
