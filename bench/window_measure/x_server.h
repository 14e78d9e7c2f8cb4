// An Xvfb of the run's own on a free display number, which it picks itself
// and tells through -displayfd once it is ready for clients.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace ormen::measure {

class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts it, 1920x1080x24, its output in `log`; false with the reason in `error`.
  bool Start(const std::filesystem::path& log, std::string& error);

  pid_t Pid() const { return pid_; }
  int Number() const { return number_; }

 private:
  bool ReadDisplayNumber(int fd);

  pid_t pid_ = -1;
  int number_ = -1;
};

}  // namespace ormen::measure
