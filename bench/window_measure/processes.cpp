/*
 * Finds programs, reads pipes against a deadline and ends child processes. ReadToEnd gives
 * WaitReadable only the time still left before each read, so many small chunks cannot stretch the
 * total wait.
 */
#include "bench/window_measure/processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "bench/window_measure/clock.h"

namespace ormen::measure {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd wanted{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&wanted, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool ReadToEnd(int fd, std::int64_t deadline_ns, std::string& text) {
  for (;;) {
    // Rounded down: with less than a millisecond left the deadline counts as reached.
    const std::int64_t left_ms = (deadline_ns - MonotonicNs()) / 1'000'000;
    if (left_ms <= 0 || !WaitReadable(fd, static_cast<int>(left_ms))) return false;
    std::array<char, 4096> chunk{};
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got <= 0) return true;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

void EndChild(pid_t pid) {
  // A pid of 0 or -1 would make kill signal a whole group or every process it may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this wait collects the child and leaves no zombie.
  waitpid(pid, nullptr, 0);
}

}  // namespace ormen::measure
