// Game files that are no regular files: a FIFO, a link to a device. Every
// open, in every mode, and the size question refuse them at once with the
// access error naming the file, and the whole program stops with it at
// start-up. Each call runs in a child process with an alarm, so that one that
// waits (an open of a FIFO for its other end) fails the test instead of
// hanging it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/files/files.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "platform/os/file_system.h"
#include "tests/support/files_run.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

using testing::DirectoryNames;
using testing::PlayDir;

// Far longer than any of these calls takes, far shorter than a test's patience.
constexpr unsigned kAlarmSeconds = 5;

// How a call ended in its child process.
struct ChildEnd {
  bool finished = false;  // ended by itself, not by the alarm or another signal
  int exit_status = -1;   // the program's status as RunToEnd gave it
  std::string message;    // the fatal stop's message
  std::string told;       // what the child wrote to standard error
};

std::string ReadAll(int descriptor) {
  std::string bytes;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(descriptor, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Runs `body` as a whole program on a headless display in a child process of
// its own, in the current directory; the alarm ends a child that waits.
ChildEnd RunInChild(const std::function<ProgramResult()>& body) {
  int result_pipe[2];
  int error_pipe[2];
  if (pipe(result_pipe) != 0 || pipe(error_pipe) != 0) {
    ADD_FAILURE() << "pipe: " << errno;
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(result_pipe[0]);
    close(error_pipe[0]);
    dup2(error_pipe[1], STDERR_FILENO);
    alarm(kAlarmSeconds);
    const ProgramResult result = body();
    const std::string report = std::to_string(result.exit_status) + "\n" + result.message;
    const ssize_t written = write(result_pipe[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 2);
  }
  close(result_pipe[1]);
  close(error_pipe[1]);
  int status = 0;
  waitpid(child, &status, 0);
  // The messages are a few bytes: they wait in the pipes for the child's end.
  const std::string report = ReadAll(result_pipe[0]);
  ChildEnd end;
  end.told = ReadAll(error_pipe[0]);
  close(result_pipe[0]);
  close(error_pipe[0]);
  end.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::size_t line_end = report.find('\n');
  if (end.finished && line_end != std::string::npos) {
    end.exit_status = std::stoi(report.substr(0, line_end));
    end.message = report.substr(line_end + 1);
  }
  return end;
}

// Runs `call` on fresh file services in a child.
ChildEnd CallInChild(const std::function<void(Files&)>& call) {
  return RunInChild([&] {
    HeadlessDisplay display;
    Files files(display);
    return RunToEnd(display, [&] { call(files); });
  });
}

// What stands in the place of a game's file.
enum class Entry { Fifo, LinkToZero, LinkToFull, LinkToFifo };

const char* Describe(Entry entry) {
  switch (entry) {
    case Entry::Fifo:
      return "a FIFO";
    case Entry::LinkToZero:
      return "a link to /dev/zero";
    case Entry::LinkToFull:
      return "a link to /dev/full";
    case Entry::LinkToFifo:
      return "a link to a FIFO";
  }
  return "?";
}

// Lays `entry` as `name` in the current directory; a FIFO that a link points
// to lies beside it as "pipe".
void Lay(Entry entry, const std::string& name) {
  namespace fs = std::filesystem;
  switch (entry) {
    case Entry::Fifo:
      ASSERT_EQ(mkfifo(name.c_str(), 0644), 0) << errno;
      break;
    case Entry::LinkToZero:
      fs::create_symlink("/dev/zero", name);
      break;
    case Entry::LinkToFull:
      fs::create_symlink("/dev/full", name);
      break;
    case Entry::LinkToFifo:
      ASSERT_EQ(mkfifo("pipe", 0644), 0) << errno;
      fs::create_symlink("pipe", name);
      break;
  }
}

// The kind of what stands at `name`, links not followed, and where a link points.
std::string KindOf(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::file_status status = fs::symlink_status(name);
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(name).string();
  if (fs::is_fifo(status)) return "FIFO";
  if (fs::is_regular_file(status)) return "file";
  return "other";
}

// One way the game reaches a file, and the name it gives it.
struct Call {
  const char* what;
  const char* name;
  std::function<void(Files&, const Text&)> call;
};

const std::vector<Call>& Calls() {
  static const std::vector<Call> calls = {
      {"input open", "namn.dat",
       [](Files& f, const Text& n) { f.OpenFile(n, 1, FileMode::ModeInput); }},
      {"input open", "palette.pal",
       [](Files& f, const Text& n) { f.OpenFile(n, 1, FileMode::ModeInput); }},
      {"output open", "namn.dat",
       [](Files& f, const Text& n) { f.OpenFile(n, 1, FileMode::ModeOutput); }},
      {"append open", "namn.dat",
       [](Files& f, const Text& n) { f.OpenFile(n, 1, FileMode::ModeAppend); }},
      {"records open", "hi1.dat",
       [](Files& f, const Text& n) { f.OpenFile(n, 1, FileMode::ModeRecords, 18); }},
      {"replacing input open", "palette.pal",
       [](Files& f, const Text& n) { f.OpenFileReplacing(n, 1, FileMode::ModeInput); }},
      {"replacing output open", "namn.dat",
       [](Files& f, const Text& n) { f.OpenFileReplacing(n, 1, FileMode::ModeOutput); }},
      {"replacing append open", "namn.dat",
       [](Files& f, const Text& n) { f.OpenFileReplacing(n, 1, FileMode::ModeAppend); }},
      {"replacing records open", "hi1.dat",
       [](Files& f, const Text& n) { f.OpenFileReplacing(n, 1, FileMode::ModeRecords, 18); }},
      {"size", "palette.pal", [](Files& f, const Text& n) { f.FileSize(n); }},
      {"size", "namn.dat", [](Files& f, const Text& n) { f.FileSize(n); }},
  };
  return calls;
}

TEST(SpecialFiles, EveryOpenAndTheSizeRefuseThemAtOnceWithTheAccessError) {
  for (const Entry entry : {Entry::Fifo, Entry::LinkToZero, Entry::LinkToFull, Entry::LinkToFifo}) {
    for (const Call& c : Calls()) {
      SCOPED_TRACE(std::string(c.what) + " of " + c.name + " as " + Describe(entry));
      PlayDir dir(false);
      Lay(entry, c.name);
      const std::string kind = KindOf(c.name);
      const ChildEnd end = CallInChild([&](Files& files) { c.call(files, Cp437(c.name)); });
      ASSERT_TRUE(end.finished) << "the call did not return";
      EXPECT_EQ(end.message, file_system::kAccessError);
      EXPECT_EQ(end.exit_status, 1);
      EXPECT_NE(end.told.find(std::string(file_system::kAccessError) + " (" + c.name + ")"),
                std::string::npos)
          << end.told;
      // Left as it was, and nothing beside it: no new file of a replacing open.
      EXPECT_EQ(KindOf(c.name), kind);
      std::vector<std::string> names = {c.name};
      if (entry == Entry::LinkToFifo) names = {c.name, "pipe"};
      std::sort(names.begin(), names.end());
      EXPECT_EQ(DirectoryNames(), names);
    }
  }
}

// A regular file behind a link still opens and tells its size: the refusal
// is of the kind of file, not of the link.
TEST(SpecialFiles, ALinkToARegularFileStillOpensInEveryMode) {
  struct Case {
    FileMode mode;
    const char* after;  // what the linked file holds afterwards
  };
  for (const Case& c : {Case{FileMode::ModeInput, "old"}, Case{FileMode::ModeOutput, ""},
                        Case{FileMode::ModeRecords, "old"}, Case{FileMode::ModeAppend, "old"}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    testing::FilesRun run;
    run.dir.Write("kept.dat", "old");
    std::filesystem::create_symlink("kept.dat", "namn.dat");
    std::int32_t size = -1;
    const ProgramResult result = run.Run([&] {
      run.files.OpenFile("namn.dat", 1, c.mode);
      run.files.CloseFile(1);
      run.files.OpenFileReplacing("namn.dat", 1, c.mode);
      run.files.CloseFile(1);
      size = run.files.FileSize("namn.dat");
    });
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(size, static_cast<std::int32_t>(std::string(c.after).size()));
    EXPECT_EQ(KindOf("namn.dat"), "link to kept.dat");
    EXPECT_EQ(run.dir.Read("kept.dat"), c.after);
  }
}

// Before the fix the program waited at start-up for a writer to the FIFO.
TEST(SpecialFiles, TheProgramStopsAtStartUpOnASettingsFileThatIsAFifo) {
  PlayDir dir;
  Lay(Entry::Fifo, "namn.dat");
  const ChildEnd end = RunInChild([] {
    HeadlessDisplay display({.frame_limit = 3000});
    return RunProgram(display);
  });
  ASSERT_TRUE(end.finished) << "the program did not end";
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.message, file_system::kAccessError);
  EXPECT_NE(end.told.find("Path/File access error (namn.dat)"), std::string::npos) << end.told;
  EXPECT_EQ(KindOf("namn.dat"), "FIFO");
}

}  // namespace
}  // namespace ormen
