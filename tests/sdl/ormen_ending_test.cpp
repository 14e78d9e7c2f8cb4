// The real ormen ended from outside as a desktop ends it: SIGHUP when its
// terminal closes saves the settings as SIGTERM does, and a save that fails
// then (a full disk at logout) is told on standard error and ends the game
// at once with status 1 instead of waiting for a key nobody types.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using namespace std::chrono_literals;

// A Difficulty of 0 loads as 2, so a file that says 2 afterwards was saved.
constexpr const char* kSettings = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n0\r\n";
constexpr const char* kSaved = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n2\r\n";

struct Ended {
  int status = -1;     // the exit status, 128 + a signal's number, -1 still running after 10 s
  double seconds = 0;  // from the signal to the end
  std::string err;     // what it wrote on standard error
};

// Whether process `pid` catches `signal_number` (its handlers are in).
bool Catches(pid_t pid, int signal_number) {
  const std::string status = testing::ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (signal_number - 1) & 1) != 0;
}

// Starts ormen in the current directory (its play directory), waits until
// it takes the signal and its title show runs, sends `signal_number` and waits for the end. With a
// file size limit every write past `file_limit` bytes fails as on a full disk.
Ended StartAndSignal(int signal_number, rlim_t file_limit = RLIM_INFINITY) {
  // Standard error through a pipe: a file there would be limited too.
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // Past the limit a write fails with EFBIG instead of the process dying.
    signal(SIGXFSZ, SIG_IGN);
    signal(signal_number, SIG_DFL);
    const rlimit limit{file_limit, file_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execl(ORMEN_PROGRAM, ORMEN_PROGRAM, "--play-dir", ".", "--scale", "1",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  // The window's display takes the signals from when it is made; the title
  // show is well under way a moment later.
  for (int i = 0; i < 1000 && !Catches(pid, signal_number); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(500ms);
  const auto signalled = std::chrono::steady_clock::now();
  kill(pid, signal_number);
  Ended ended;
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ended.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
      char buffer[4096];
      ssize_t got = 0;
      while ((got = read(err_pipe[0], buffer, sizeof buffer)) > 0)
        ended.err.append(buffer, static_cast<std::size_t>(got));
      close(err_pipe[0]);
      return ended;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(err_pipe[0]);
  return ended;
}

TEST(OrmenEnding, SighupSavesTheSettingsAsSigtermDoes) {
  for (const int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    testing::PlayDir dir;
    dir.Write("namn.dat", kSettings);
    const Ended ended = StartAndSignal(signal_number);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(dir.Read("namn.dat"), kSaved);
  }
}

TEST(OrmenEnding, AFailedSaveAtAnAskedEndIsToldAndEndsAtOnce) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    testing::PlayDir dir;
    dir.Write("namn.dat", kSettings);
    const Ended ended = StartAndSignal(signal_number, 8);
    EXPECT_EQ(ended.status, 1) << "ended at once, not waiting for a key";
    EXPECT_LT(ended.seconds, 5.0);
    EXPECT_NE(ended.err.find("Disk full (namn.dat)"), std::string::npos) << ended.err;
    EXPECT_EQ(dir.Read("namn.dat"), kSettings) << "the old file is kept";
  }
}

}  // namespace
}  // namespace ormen
