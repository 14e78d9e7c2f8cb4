// Runs a piece of a test in a forked child and measures how far its memory
// grew: for the readers that must refuse a file by its size rather than read
// it. The child's address space is limited to what it has at the start and
// some room more (not under AddressSanitizer, which reserves terabytes of it
// as it starts), so that a reader that takes the whole file fails there
// instead of filling the machine; and the peak of its resident memory is
// measured in every build.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace ormen::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A figure of /proc/self/status given in kB ("VmHWM", "VmRSS", "VmSize"), in bytes;
// -1 when it is not there.
inline std::int64_t ProcessStatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    std::int64_t kilobytes = -1;
    value >> kilobytes;
    return kilobytes < 0 ? -1 : kilobytes * 1024;
  }
  return -1;
}

struct ChildRun {
  bool ended = false;       // the child ran the body to its end and exited
  int exit_status = -1;     // else its exit status (3: the body threw)
  int signal = 0;           // or the signal that ended it
  std::string told;         // what the body returned
  std::int64_t grown = -1;  // bytes its resident memory rose to above the start, at most
};

// Runs `body` in a child whose address space may grow by `room` bytes. The
// body's text and the growth come back through a pipe.
inline ChildRun RunInChild(std::uint64_t room, const std::function<std::string()>& body) {
  int ends[2];
  ChildRun run;
  if (pipe(ends) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // "5" starts the peak of the resident memory afresh from the present
    // (without it the peak is the parent's, and the growth told too large).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::int64_t start = ProcessStatusBytes("VmRSS");
    if (!kUnderAddressSanitizer) {
      const auto limit = static_cast<rlim_t>(ProcessStatusBytes("VmSize") + room);
      const rlimit address_space{limit, limit};
      setrlimit(RLIMIT_AS, &address_space);
    }
    // Whatever the body throws ends the child here, not in the test's
    // framework, which would go on running the other tests in it.
    std::string told;
    try {
      told = body();
    } catch (...) {
      _exit(3);
    }
    const std::int64_t peak = ProcessStatusBytes("VmHWM");
    const std::string report =
        std::to_string(start < 0 || peak < 0 ? -1 : peak - start) + "\n" + told;
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t wrote = write(ends[1], report.data() + done, report.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    _exit(0);
  }
  close(ends[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;)
    report.append(chunk, static_cast<std::size_t>(got));
  close(ends[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const std::size_t newline = report.find('\n');
  if (!run.ended || newline == std::string::npos) return run;
  run.grown = std::stoll(report.substr(0, newline));
  run.told = report.substr(newline + 1);
  return run;
}

}  // namespace ormen::testing
