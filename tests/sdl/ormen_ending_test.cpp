// The real ormen ended from outside as a desktop ends it: SIGHUP when its
// terminal closes saves the settings as SIGTERM does, and a save that fails
// then (a full disk at logout) is told on standard error and ends the game
// at once with status 1 instead of waiting for a key nobody types. A file
// size limit is such a full disk, never the end of the process: the asset
// copy of a first start and the preferences' save tell their failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// Starts ormen with `arguments` in the current directory, standard error into
// `err_pipe` (a file there would be limited too). With a file size limit
// every write past `file_limit` bytes fails as on a full disk (SIGXFSZ as a
// shell leaves it: what ormen does about it is its own). `config_home`, when
// given, is its XDG_CONFIG_HOME; `desktop` false takes its display away, so
// that a message is not shown in a dialog too.
pid_t StartOrmen(std::vector<std::string> arguments, int err_pipe[2], rlim_t file_limit,
                 const std::string& config_home = {}, bool desktop = true) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(err_pipe[1]);
    signal(SIGXFSZ, SIG_DFL);
    if (!config_home.empty()) setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    if (!desktop) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    const rlimit limit{file_limit, file_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(ORMEN_PROGRAM)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(ORMEN_PROGRAM, argv.data());
    _exit(127);
  }
  close(err_pipe[1]);
  return pid;
}

// Waits (at most 10 s) for `pid` to end and reads what it told on standard
// error; `since` is when its end was asked for.
Ended WaitForEnd(pid_t pid, int err_fd, std::chrono::steady_clock::time_point since) {
  Ended ended;
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      ended.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
      char buffer[4096];
      ssize_t got = 0;
      while ((got = read(err_fd, buffer, sizeof buffer)) > 0)
        ended.err.append(buffer, static_cast<std::size_t>(got));
      close(err_fd);
      return ended;
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(err_fd);
  return ended;
}

// Starts ormen in the current directory (its play directory), waits until
// it takes the signal and its title show runs, sends `signal_number` and
// waits for the end, under the file size limit `file_limit` (see StartOrmen).
Ended StartAndSignal(int signal_number, rlim_t file_limit = RLIM_INFINITY,
                     const std::string& config_home = {}) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return {};
  const pid_t pid =
      StartOrmen({"--play-dir", ".", "--scale", "1"}, err_pipe, file_limit, config_home);
  // The window's display takes the signals from when it is made; the title
  // show is well under way a moment later.
  for (int i = 0; i < 1000 && !Catches(pid, signal_number); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(500ms);
  const auto signalled = std::chrono::steady_clock::now();
  kill(pid, signal_number);
  return WaitForEnd(pid, err_pipe[0], signalled);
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

// The preferences are written last, as the game ends: a file size limit that
// the settings fit within but they do not makes their save fail, told, and
// the game ends as it was asked to.
TEST(OrmenEnding, APreferencesSaveUnderAFileSizeLimitIsToldAndTheEndIsOrderly) {
  testing::PlayDir dir;
  dir.Write("namn.dat", kSettings);
  const std::string config = (dir.path() / "config").string();
  const Ended ended = StartAndSignal(SIGTERM, 40, config);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(dir.Read("namn.dat"), kSaved) << "the settings fit within the limit";
  EXPECT_NE(ended.err.find("ormen: cannot save the preferences file " + config +
                           "/ormen/preferences: File too large\n"),
            std::string::npos)
      << ended.err;
  EXPECT_FALSE(dir.Exists("config/ormen/preferences"));
}

// The first start copies the asset files into the play directory: under a
// file size limit the copy fails, is told, and ormen ends with status 1.
TEST(OrmenEnding, AFirstStartUnderAFileSizeLimitTellsTheAssetCopysFailure) {
  testing::PlayDir dir(false);
  const std::string data = testing::DataDir().string();
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t pid = StartOrmen({"--play-dir", "new", "--data-dir", data, "--copy-assets"}, err_pipe,
                               1, (dir.path() / "config").string(), false);
  const Ended ended = WaitForEnd(pid, err_pipe[0], std::chrono::steady_clock::now());
  EXPECT_EQ(ended.status, 1) << ended.err;
  EXPECT_EQ(ended.err, "ormen: cannot copy " + data +
                           "/palette.pal into the play directory new: File too large\n");
}

}  // namespace
}  // namespace ormen
