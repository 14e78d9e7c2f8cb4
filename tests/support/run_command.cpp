/*
 * Runs a shell command to its end while gathering what it prints, and waits for a process that
 * need not be a child by polling its entry under /proc.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/play_dir.h"

namespace ormen::testing {

CommandOutcome RunCommand(const std::string& command) {
  CommandOutcome outcome;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    outcome.output.append(buffer, got);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

void WaitUntilEnded(int pid) {
  // The state letter stands two characters past the last ')', as the program name may hold one
  // too: "7 (a)b) Z" gives Z.
  const auto running = [pid] {
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  };
  for (int i = 0; i < 250 && running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace ormen::testing
