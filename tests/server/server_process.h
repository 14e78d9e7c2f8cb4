// The real ormen-server as a child process of a test, listening on a free
// loopback port: started, then waited for until it says where it serves
// ("ormen-server: serving http://127.0.0.1:PORT/"). The two steps can be
// taken apart, so that several servers are started at the very same time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace ormen::world::testing {

class ServerProcess {
 public:
  enum class Start { kAndAwaitServing, kOnly };

  ServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                Start start = Start::kAndAwaitServing) {
    std::vector<std::string> words = {program, "--listen", "127.0.0.1:0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    if (pid_ < 0) return;
    if (start == Start::kAndAwaitServing) AwaitServing();
  }
  ~ServerProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Reads its first line (up to 30 s) and the port it names; 0 when it
  // named none (it ended, or said something else first).
  unsigned short AwaitServing() {
    if (port_ != 0 || pid_ <= 0) return port_;
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd poll_fd{out_, POLLIN, 0};
      if (::poll(&poll_fd, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t at = line.find("http://127.0.0.1:");
    if (at != std::string::npos)
      port_ = static_cast<unsigned short>(std::atoi(line.c_str() + at + 17));
    first_line_ = line;
    return port_;
  }

  unsigned short port() const { return port_; }
  const std::string& first_line() const { return first_line_; }
  pid_t pid() const { return pid_; }

  // The status waitpid gives, once it has ended.
  int Wait() {
    if (ended_) return status_;
    // Its output is read to the end meanwhile, so that a last line never
    // blocks it.
    for (;;) {
      char buffer[256];
      if (::read(out_, buffer, sizeof buffer) <= 0) break;
    }
    ::waitpid(pid_, &status_, 0);
    ended_ = true;
    return status_;
  }
  // True while it runs.
  bool Running() {
    if (ended_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  unsigned short port_ = 0;
  std::string first_line_;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace ormen::world::testing
