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

}  // namespace ormen::testing
