// A program the tests start as a player would, through the shell: its exit
// status and what it printed.
#pragma once

#include <string>

namespace ormen::testing {

struct CommandOutcome {
  int status = -1;     // the exit status; -1 when it did not exit by itself
  std::string output;  // standard output and error together
};

// Runs `command` (shell words) with standard error joined to its output.
CommandOutcome RunCommand(const std::string& command);

// Waits (up to 5 s) until process `pid` is gone or has ended as a zombie
// (its parent, a shell that started it in the background, has left it).
void WaitUntilEnded(int pid);

}  // namespace ormen::testing
