/*
 * Starts Xvfb as a child and learns its display number through a pipe. Start forks, the child
 * becomes Xvfb in ExecXvfb, and the parent waits in ReadDisplayNumber, then tries the display's
 * sockets until one accepts. After a failed start the child, if any, stays until the destructor
 * ends it.
 */
#include "bench/window_measure/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/window_measure/processes.h"

namespace ormen::measure {

namespace {

namespace fs = std::filesystem;

// Whether an X server answers on the local socket of display `number`
// (the file in /tmp/.X11-unix, or the abstract socket of the same name).
bool XAcceptsConnections(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {false, true}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name begins with a zero byte, so the path moves one byte along.
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    // Abstract names are compared by length, so no byte after the name may count: for display 99
    // the path has 18 bytes, the abstract name 19.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    if (connected) return true;
  }
  return false;
}

[[noreturn]] void ExecXvfb(int display_fd, const fs::path& log) {
  // Both pipe ends close on exec; the copy from dup does not, so Xvfb can write to it.
  const int kept = dup(display_fd);  // without close-on-exec
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log_fd >= 0) {
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
  }
  // An ignored signal would stay ignored across exec.
  signal(SIGINT, SIG_DFL);
  const std::string fd_text = std::to_string(kept);
  execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
         "tcp", static_cast<char*>(nullptr));
  // Reached only when exec fails; _exit skips the exit handlers and output buffers copied from the
  // parent.
  _exit(127);
}

}  // namespace

bool XServer::Start(const fs::path& log, std::string& error) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) ExecXvfb(ends[1], log);
  // With the parent's write end closed, a child that dies gives end of file at once instead of a
  // timeout.
  close(ends[1]);
  const bool started = pid_ > 0 && ReadDisplayNumber(ends[0]);
  close(ends[0]);
  for (int waited_ms = 0; started && waited_ms < 10'000; waited_ms += 10) {
    if (XAcceptsConnections(number_)) return true;
    usleep(10'000);
  }
  std::ifstream told(log);
  std::ostringstream text;
  text << told.rdbuf();
  error = "Xvfb did not start: " + text.str();
  return false;
}

// Without a started child pid_ is -1, which EndChild ignores.
XServer::~XServer() { EndChild(pid_); }

bool XServer::ReadDisplayNumber(int fd) {
  std::string text;
  // The number may come in pieces, such as "9" and "9\n"; only the newline shows it is whole. Each
  // piece may take ten seconds.
  while (text.find('\n') == std::string::npos && WaitReadable(fd, 10'000)) {
    std::array<char, 32> chunk{};
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got <= 0) return false;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  if (text.find('\n') == std::string::npos) return false;
  number_ = std::atoi(text.c_str());
  return true;
}

}  // namespace ormen::measure
