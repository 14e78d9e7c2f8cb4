/*
 * Turns text from /proc into numbers, with -1 standing for a value that cannot be read. CpuCounter
 * keeps one open file and hands its text to CpuTicksOfStat at each call.
 */
#include "bench/window_measure/proc_cpu.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ormen::measure {

long CpuTicksOfStat(std::string_view stat) {
  // The command name may itself hold spaces and parentheses, so the last one closes it.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return -1;
  std::istringstream fields{std::string(stat.substr(close + 1))};
  std::string skipped;
  // Field 3 follows the parenthesis, so eleven words go by before utime (14) and stime (15).
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  long user = 0;
  long system = 0;
  if (!(fields >> user >> system)) return -1;
  return user + system;
}

CpuCounter::CpuCounter(const std::string& pid)
    : fd_(open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC)) {}
CpuCounter::~CpuCounter() {
  if (fd_ >= 0) close(fd_);
}

long CpuCounter::Ticks() const {
  std::array<char, 1024> text{};
  const ssize_t got = fd_ < 0 ? -1 : pread(fd_, text.data(), text.size() - 1, 0);
  if (got <= 0) return -1;
  return CpuTicksOfStat(std::string_view(text.data(), static_cast<std::size_t>(got)));
}

long OwnStatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

}  // namespace ormen::measure
