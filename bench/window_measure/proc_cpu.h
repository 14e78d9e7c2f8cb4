// What /proc tells of a process: its CPU time and this process's memory.
#pragma once

#include <string>
#include <string_view>

namespace ormen::measure {

// utime + stime in clock ticks from the text of /proc/PID/stat: the 14th and
// 15th fields, counted past the command name in parentheses. -1 if unreadable.
long CpuTicksOfStat(std::string_view stat);

// The CPU counter of one process; the file stays open and is read anew from
// its start each time, which is cheap enough to do every frame.
class CpuCounter {
 public:
  explicit CpuCounter(const std::string& pid);
  ~CpuCounter();
  CpuCounter(const CpuCounter&) = delete;
  CpuCounter& operator=(const CpuCounter&) = delete;

  long Ticks() const;

 private:
  int fd_;
};

// A "VmRSS"-style line of /proc/self/status in kB; -1 if missing.
long OwnStatusKb(const std::string& field);

}  // namespace ormen::measure
