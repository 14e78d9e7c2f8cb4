#include "bench/window_measure/measuring.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/window_measure/clock.h"
#include "bench/window_measure/processes.h"
#include "bench/window_measure/run_dir.h"
#include "bench/window_measure/x_server.h"

namespace ormen::measure {

namespace {

// How long the measuring process waits for the game process beyond three
// times the play (which gives up itself sooner).
constexpr double kWaitSecondsAllowed = 200.0;

// The game process, in the forked child: the play directory, the X server's
// display, and the clock read just before the exec.
[[noreturn]] void ExecGame(const Options& options, const RunDir& dir, const XServer& x,
                           int result_end) {
  const int result_fd = dup(result_end);  // without close-on-exec
  if (chdir(dir.Play().c_str()) != 0) _exit(126);
  setenv("DISPLAY", (":" + std::to_string(x.Number())).c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  signal(SIGINT, SIG_DFL);
  const std::string pid_text = std::to_string(x.Pid());
  const std::string fd_text = std::to_string(result_fd);
  const std::string seconds_text = std::to_string(options.play_seconds);
  std::array<char, 32> exec_text{};
  std::snprintf(exec_text.data(), exec_text.size(), "%lld", static_cast<long long>(MonotonicNs()));
  execl("/proc/self/exe", "window_measure", "--game", exec_text.data(), pid_text.c_str(),
        fd_text.c_str(), seconds_text.c_str(),
        options.sound ? "sound" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
  _exit(127);
}

// Runs the game process in the play directory on the X server and collects
// its figures; false with the reason in `error`.
bool RunGame(const Options& options, const RunDir& dir, const XServer& x, Figures& figures,
             std::string& error) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) ExecGame(options, dir, x, ends[1]);
  close(ends[1]);
  std::string text;
  const std::int64_t deadline_ns =
      MonotonicNs() + SecondsNs(kWaitSecondsAllowed + 3.0 * options.play_seconds);
  const bool finished = pid > 0 && ReadToEnd(ends[0], deadline_ns, text);
  close(ends[0]);
  int status = 0;
  if (finished) {
    waitpid(pid, &status, 0);
  } else {
    EndChild(pid);
  }
  figures = ParseFigures(text, error);
  if (!finished) error = "the game process did not finish in time";
  if (error.empty() && !figures.contains("pause.frames"))
    error = "the game ended before the measurement was done";
  if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    error = "the game process failed";
  return error.empty();
}

}  // namespace

bool MeasureOnce(const Options& options, Figures& figures, std::string& error) {
  RunDir dir;
  if (!dir.PreparePlay(options.data_dir, options.difficulty, error)) return false;
  XServer x;
  if (!x.Start(dir.XLog(), error)) return false;
  return RunGame(options, dir, x, figures, error);
}

}  // namespace ormen::measure
