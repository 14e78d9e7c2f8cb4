// What the platform throws to unwind the game's calls to RunToEnd: an end of
// the program, a fatal stop or a stopped headless run. Only the platform
// throws and catches it; it is deliberately no std::exception, so nothing on
// the way mistakes it for an error.
//
// The code after a call that waits for a frame may never run: the program
// can end in any frame. Anything that must happen on every end belongs in an
// orderly-end action (Display::SetOrderlyEndAction) or a destructor, which
// the unwinding runs; a destructor that must tell an orderly end from a fatal
// stop asks Display::OrderlyEndUnderway() (a game's recording keeps a game
// ended in its middle that way).
#pragma once

#include <string>

namespace ormen {

// The message of a fatal stop for an argument out of range.
inline constexpr char kIllegalFunctionCall[] = "Illegal function call";

struct ProgramStop {
  int exit_status = 0;
  std::string message;   // a fatal stop's message
  bool stopped = false;  // a headless run stopped from outside
};

}  // namespace ormen
