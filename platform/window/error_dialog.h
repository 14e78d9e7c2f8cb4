// Whether the window's program shows the message it ends with in a dialog
// too: a game started from a desktop menu has no terminal to read its
// standard error on.
#pragma once

#include <string>

namespace ormen {

// How the program ends, as the dialog's choice needs it.
struct ProgramEndFacts {
  int exit_status = 0;
  std::string told;                 // the line told on standard error, after "ormen: "
  bool error_is_terminal = false;   // standard error is a terminal (isatty)
  bool desktop = false;             // a display to show a dialog on (DISPLAY, WAYLAND_DISPLAY)
  bool answered_in_window = false;  // the window showed the message until the player's key
  bool end_signal = false;          // SIGINT, SIGTERM or SIGHUP asked for the end
};

// The dialog's text, or "" when no dialog is shown: an error end (a status
// not 0) with a message that nobody has seen, told to no terminal, on a
// desktop, and not ended by a signal (a logout would wait on the dialog).
std::string ErrorDialogText(const ProgramEndFacts& end);

}  // namespace ormen
