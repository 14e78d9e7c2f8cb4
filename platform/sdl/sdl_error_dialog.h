// The dialog that shows the message the program ends with, for a player
// who has no terminal to read standard error on (platform/window/error_dialog.h
// decides when).
#pragma once

#include <string>

namespace ormen {

// Whether standard error is a terminal.
bool StandardErrorIsTerminal();
// Whether there is a desktop to show a dialog on: DISPLAY or WAYLAND_DISPLAY set.
bool DesktopToShowOn();
// Shows `text` in a dialog titled "Ormen" until the player closes it. While
// it shows, SIGINT, SIGTERM and SIGHUP end the process as they do by
// default (a logout does not wait on it).
void ShowErrorDialog(const std::string& text);

}  // namespace ormen
