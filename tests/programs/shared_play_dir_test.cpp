// Two games in one play directory, and the ends a desktop asks for: real
// ormen-headless processes, each played by a key file written from a run of
// the same program in this process (the same keys at the same frames give
// the same game), held at a screen with --hold-at while the other game plays
// or a signal comes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/program.h"
#include "platform/files/shared_saves.h"
#include "platform/headless/headless_display.h"
#include "records/highscore_file.h"
#include "records/name_entry.h"
#include "records/settings.h"
#include "tests/support/bot.h"
#include "tests/support/key_file_names.h"
#include "tests/support/play_dir.h"
#include "tests/support/records_fixture.h"
#include "tests/support/screen_script.h"

namespace ormen {
namespace {

using testing::KeyFileName;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A run of the program as ormen-headless's key file, and the frame at which
// each of its screens showed (the frame its keys were typed at).
struct RecordedRun {
  std::string keys;
  std::map<std::string, long> frames;
};

// Plays the program here: Level, the Difficulty's key, Spela, the bot starts
// the game and steers until points show, Esc, the name typed at the prompt, "n", Avsluta. Each
// key is written down at its frame.
RecordedRun RecordRun(const std::string& difficulty_key, const std::string& name) {
  testing::PlayDir dir;
  HeadlessDisplay display({.frame_limit = 40000});
  RecordedRun run;
  const auto type = [&run](HeadlessDisplay& d, const std::string& key) {
    run.keys += std::to_string(d.Frame()) + " " + KeyFileName(key) + "\n";
    d.QueueKey(key);
  };
  bool steering = false;
  // The bot looks every frame; its keys count only from Spela to the Esc.
  testing::BotOptions options;
  options.start_games = true;
  testing::PlayerBot bot(display,
                         testing::BotKeyboard{[&](const std::string& key) {
                                                if (steering) type(display, key);
                                              },
                                              [&] { return display.KeyWaiting(); }},
                         options);
  display.OnFrame([&](HeadlessDisplay&) { bot.OnFrame(); });
  testing::Script script;
  const auto step = [&](const char* what, testing::Script::Shows shows,
                        std::function<void(HeadlessDisplay&)> act) {
    script.Then(what, std::move(shows), [&run, what, act](HeadlessDisplay& d) {
      run.frames.emplace(what, d.Frame());
      act(d);
    });
  };
  step("menu", testing::MainMenuShows, [&](HeadlessDisplay& d) { type(d, "l"); });
  step("level", testing::DifficultyMenuShows, [&](HeadlessDisplay& d) { type(d, difficulty_key); });
  step("chosen", testing::MainMenuShows, [&](HeadlessDisplay& d) {
    type(d, "s");
    steering = true;
  });
  step("play", testing::PointsShow, [&](HeadlessDisplay& d) {
    steering = false;
    type(d, "\x1b");
  });
  step("name", testing::NamePromptShows, [&](HeadlessDisplay& d) {
    for (const char c : name) type(d, std::string(1, c));
    type(d, "\r");
  });
  step("question", testing::QuestionShows, [&](HeadlessDisplay& d) { type(d, "n"); });
  step("back", testing::MainMenuShows, [&](HeadlessDisplay& d) { type(d, "a"); });
  script.Attach(display);
  const ProgramResult result = RunProgram(display);
  EXPECT_TRUE(script.Done()) << "the recorded run waited for: " << script.Waiting() << " frames "
                             << result.frames << " ticks " << bot.stats().ticks << " turns "
                             << bot.stats().turns << "\n"
                             << run.keys;
  EXPECT_EQ(result.exit_status, 0);
  return run;
}

// The two recorded games at Extrem, Alice's and Bob's, made once.
const RecordedRun& AliceRun() {
  static const RecordedRun run = RecordRun("e", "Alice");
  return run;
}
const RecordedRun& BobRun() {
  static const RecordedRun run = RecordRun("e", "Bob");
  return run;
}

// How a Runner starts its game: as this user or as nobody (when run as
// root), and under a command that wraps it (e.g. unshare).
struct Launch {
  std::string program = ORMEN_HEADLESS_RUNNER;
  bool as_nobody = false;
  std::string wrapper;  // a shell command taking the game's command as "$@"
};

// The unprivileged user a test runs games as when it runs as root.
struct Nobody {
  uid_t uid = 0;
  gid_t gid = 0;
};
Nobody FindNobody() {
  const passwd* entry = getpwnam("nobody");
  return entry == nullptr ? Nobody{} : Nobody{entry->pw_uid, entry->pw_gid};
}

// An ormen-headless process started in the current directory with its
// output in `output`, in a process group of its own (so that a signal
// reaches it also through a wrapper).
class Runner {
 public:
  Runner(const std::string& arguments, const std::string& output, const Launch& launch = {}) {
    const std::string game = launch.program + " " + arguments;
    const std::string command =
        launch.wrapper.empty() ? "exec " + game + " >" + output + " 2>&1"
                               : "exec " + launch.wrapper + " " + game + " >" + output + " 2>&1";
    const Nobody nobody = FindNobody();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      if (launch.as_nobody &&
          (setgroups(0, nullptr) != 0 || setresgid(nobody.gid, nobody.gid, nobody.gid) != 0 ||
           setresuid(nobody.uid, nobody.uid, nobody.uid) != 0))
        _exit(126);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Runner() {
    if (pid_ > 0 && !waited_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Signal(int signal_number) const { kill(pid_, signal_number); }
  // To every process of its group: through unshare, the game too.
  void SignalAll(int signal_number) const { kill(-pid_, signal_number); }
  // The exit status, or 128 + the signal that killed it; -1 after 30 s.
  int Wait() {
    for (int i = 0; i < 3000 && !Ended(); ++i) std::this_thread::sleep_for(10ms);
    return waited_ ? status_ : -1;
  }
  // Whether it has ended (its status then kept for Wait).
  bool Ended() {
    int status = 0;
    if (!waited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      waited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return waited_;
  }
  // Waits until the process has stopped itself (SIGSTOP); false when it
  // ended instead, or after 30 s.
  bool WaitStopped() {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (got == pid_ && WIFSTOPPED(status)) return true;
      if (got == pid_) {
        waited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = -1;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 3000 && !fs::exists(path); ++i) std::this_thread::sleep_for(10ms);
  return fs::exists(path);
}

void Touch(const std::string& path) { std::ofstream(path).put('\n'); }

// Waits until `text` shows in the file `path` while `runner` runs: false
// when it ended without it (or after 30 s).
bool WaitForText(const std::string& path, const std::string& text, Runner& runner) {
  for (int i = 0; i < 3000; ++i) {
    if (testing::ReadWholeFile(path).find(text) != std::string::npos) return true;
    if (runner.Ended()) return testing::ReadWholeFile(path).find(text) != std::string::npos;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// What a game waiting for another's save says on standard error.
constexpr const char* kWaitLine = "ormen: waiting for another game's save in this play directory\n";

// A run of `run`'s keys that stands at the frame of `screen` until `go`
// exists; "ready.png" tells that it stands there.
std::string HeldAt(const RecordedRun& run, const std::string& screen, const std::string& tag) {
  const long frame = run.frames.at(screen);
  return "--frames 40000 --keys " + tag + "-keys.txt --screenshot-at " + std::to_string(frame) +
         ":" + tag + "-ready.png --hold-at " + std::to_string(frame) + ":" + tag + "-go";
}

// The names and scores of a highscore file.
std::vector<std::pair<std::string, int>> TableOnFile(const std::string& file) {
  HeadlessDisplay display;
  std::vector<std::pair<std::string, int>> table;
  RunToEnd(display, [&] {
    Game game(display);
    game.difficulty = static_cast<Difficulty>(file[2] - '0');
    LoadHighscores(game);
    for (std::size_t slot = 1; slot <= 10; ++slot) {
      if (game.highscores[slot].score <= 0) continue;
      std::string name = game.highscores[slot].name;
      name.erase(name.find_last_not_of(' ') + 1);
      table.emplace_back(name, game.highscores[slot].score);
    }
  });
  return table;
}

struct Order {
  const char* name;
  bool alice_first;  // Alice's game saves while Bob's waits at its name prompt
};

class TwoGames : public ::testing::TestWithParam<Order> {};

// Bob's game waits at its name prompt while Alice's plays, enters her name
// at Extrem and leaves; then Bob enters his. Both names stay in the table
// and in the recent names, in either order.
TEST_P(TwoGames, KeepBothPlayersEntriesInEitherOrder) {
  const RecordedRun& first = GetParam().alice_first ? AliceRun() : BobRun();
  const RecordedRun& second = GetParam().alice_first ? BobRun() : AliceRun();
  const std::string first_name = GetParam().alice_first ? "Alice" : "Bob";
  const std::string second_name = GetParam().alice_first ? "Bob" : "Alice";
  testing::PlayDir dir;
  dir.Write("first-keys.txt", first.keys);
  dir.Write("second-keys.txt", second.keys);

  Runner waiting(HeldAt(second, "name", "second"), "second-out.txt");
  ASSERT_TRUE(WaitForFile("second-ready.png")) << dir.Read("second-out.txt");
  Runner playing("--frames 40000 --keys first-keys.txt", "first-out.txt");
  ASSERT_EQ(playing.Wait(), 0) << dir.Read("first-out.txt");
  const auto after_first = TableOnFile("hi5.dat");
  ASSERT_EQ(after_first.size(), 1u);
  EXPECT_EQ(after_first[0].first, first_name);
  EXPECT_NE(dir.Read("namn.dat").find("\"" + first_name + "\""), std::string::npos);

  Touch("second-go");
  ASSERT_EQ(waiting.Wait(), 0) << dir.Read("second-out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 2u) << "both entries are kept";
  // The same game twice: equal scores, the one saved first stays above.
  EXPECT_EQ(table[0].first, first_name);
  EXPECT_EQ(table[1].first, second_name);
  EXPECT_EQ(table[0].second, table[1].second);
  EXPECT_EQ(dir.Read("namn.dat"),
            "\"\"\r\n\"\"\r\n\"\"\r\n\"" + first_name + "\"\r\n\"" + second_name + "\"\r\n5\r\n");
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoGames,
                         ::testing::Values(Order{"AliceFirst", true}, Order{"BobFirst", false}),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return info.param.name;
                         });

// Another process holding the play directory's lock.
class LockHolder {
 public:
  LockHolder() {
    descriptor_ = open(kPlayDirLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_EQ(flock(descriptor_, LOCK_EX), 0);
  }
  ~LockHolder() { Release(); }
  void Release() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_ = -1;
};

// A save waits for the lock another game holds, and saves once it is free.
TEST(PlayDirLock, ASaveWaitsWhileAnotherGameHoldsTheLock) {
  testing::PlayDir dir;
  dir.Write("alice-keys.txt", AliceRun().keys);
  Runner game(HeldAt(AliceRun(), "name", "alice"), "out.txt");
  ASSERT_TRUE(WaitForFile("alice-ready.png")) << dir.Read("out.txt");
  LockHolder holder;
  const std::string before = dir.Read("hi5.dat");
  Touch("alice-go");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(dir.Read("hi5.dat"), before) << "the table was saved under another's lock";
  holder.Release();
  ASSERT_EQ(game.Wait(), 0) << dir.Read("out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "Alice");
}

// A lock held as long as it may be (a stopped or hung game, here one of an
// older version, which locks only the lock file) is waited for as long:
// the waiting game says so, and saves once it is free, both files whole.
TEST(PlayDirLock, ALockHeldLongIsWaitedForAsLongAndTheWaitIsTold) {
  testing::PlayDir dir;
  dir.Write("keys.txt", AliceRun().keys);
  LockHolder holder;
  Runner game("--frames 40000 --keys keys.txt", "out.txt");
  ASSERT_TRUE(WaitForText("out.txt", kWaitLine, game)) << dir.Read("out.txt");
  EXPECT_EQ(dir.Read("hi5.dat"), "") << "saved under another's lock";
  holder.Release();
  ASSERT_EQ(game.Wait(), 0) << dir.Read("out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "Alice");
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Alice\"\r\n5\r\n");
}

// The ways the lock file can be unusable: a link, a directory, a file of
// another user (root's, left by a run under sudo) with the games run as an
// unprivileged user (when the test is root; else a file they may not write).
struct UnusableLockFile {
  const char* name;
  bool as_nobody;
  std::function<void()> make;
  friend void PrintTo(const UnusableLockFile& file, std::ostream* out) { *out << file.name; }
};

std::vector<UnusableLockFile> UnusableLockFiles() {
  return {
      {"Link", false, [] { fs::create_symlink("lock-target", kPlayDirLockFile); }},
      {"Directory", false, [] { fs::create_directory(kPlayDirLockFile); }},
      {"OthersFile", true,
       [] {
         std::ofstream(kPlayDirLockFile).flush();
         fs::permissions(kPlayDirLockFile, fs::perms(0444));
       }},
  };
}

// The play directory made ready for games run as `launch` says: as nobody,
// the directory is nobody's and the runner a copy in it that nobody may run.
Launch PrepareLaunch(bool as_nobody) {
  Launch launch;
  if (!as_nobody || geteuid() != 0) return launch;
  launch.as_nobody = true;
  const Nobody nobody = FindNobody();
  EXPECT_NE(nobody.uid, 0u) << "no user nobody";
  fs::copy_file(ORMEN_HEADLESS_RUNNER, "ormen-headless");
  fs::permissions("ormen-headless", fs::perms(0755));
  launch.program = fs::absolute("ormen-headless");
  EXPECT_EQ(chown(".", nobody.uid, nobody.gid), 0);
  return launch;
}

class UnusableLock : public ::testing::TestWithParam<UnusableLockFile> {
 protected:
  // The lock file made unusable, Bob's game held at its name entry, Alice's
  // stopped in its save (at the sync of its new table), then Bob's let go
  // to come to its own save.
  void StopAliceInHerSaveAndLetBobGo() {
    const Launch launch = PrepareLaunch(GetParam().as_nobody);
    GetParam().make();
    dir.Write("alice-keys.txt", AliceRun().keys);
    dir.Write("bob-keys.txt", BobRun().keys);
    bob_.emplace(HeldAt(BobRun(), "name", "bob"), "bob-out.txt", launch);
    ASSERT_TRUE(WaitForFile("bob-ready.png")) << dir.Read("bob-out.txt");
    alice_.emplace("--frames 40000 --keys alice-keys.txt --stop-in-save hi5.dat", "alice-out.txt",
                   launch);
    ASSERT_TRUE(alice_->WaitStopped()) << dir.Read("alice-out.txt");
    Touch("bob-go");
  }

  testing::PlayDir dir;
  std::optional<Runner> alice_;
  std::optional<Runner> bob_;
};

// Alice's game is stopped in its save (at the sync of its new table) while
// Bob's comes to save: with the lock file unusable, the directory's lock
// still makes Bob's game wait for Alice's, and both entries are kept.
TEST_P(UnusableLock, AGameStoppedInItsSaveIsWaitedForAndBothEntriesKept) {
  ASSERT_NO_FATAL_FAILURE(StopAliceInHerSaveAndLetBobGo());
  Runner& alice = *alice_;
  Runner& bob = *bob_;
  EXPECT_TRUE(WaitForText("bob-out.txt", kWaitLine, bob)) << dir.Read("bob-out.txt");
  alice.Signal(SIGCONT);
  ASSERT_EQ(alice.Wait(), 0) << dir.Read("alice-out.txt");
  ASSERT_EQ(bob.Wait(), 0) << dir.Read("bob-out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 2u) << "both entries are kept";
  EXPECT_EQ(table[0].first, "Alice") << "saved first, above the equal score";
  EXPECT_EQ(table[1].first, "Bob");
  const std::string settings = dir.Read("namn.dat");
  EXPECT_NE(settings.find("\"Alice\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"Bob\""), std::string::npos) << settings;
}

// Bob's game waiting for Alice's stopped save ends in order at SIGTERM
// (status 0, saying that it did not save), and writes nothing: Alice's
// table and settings are hers alone once she goes on.
TEST_P(UnusableLock, AGameWaitingForAnothersSaveEndsInOrderWithoutWriting) {
  ASSERT_NO_FATAL_FAILURE(StopAliceInHerSaveAndLetBobGo());
  Runner& alice = *alice_;
  Runner& bob = *bob_;
  ASSERT_TRUE(WaitForText("bob-out.txt", kWaitLine, bob)) << dir.Read("bob-out.txt");
  bob.Signal(SIGTERM);
  EXPECT_EQ(bob.Wait(), 0) << dir.Read("bob-out.txt");
  EXPECT_NE(dir.Read("bob-out.txt")
                .find("ormen: another game's save in this play directory "
                      "holds its lock; ending without saving\n"),
            std::string::npos)
      << dir.Read("bob-out.txt");
  alice.Signal(SIGCONT);
  ASSERT_EQ(alice.Wait(), 0) << dir.Read("alice-out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "Alice");
  EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Alice\"\r\n5\r\n");
}

INSTANTIATE_TEST_SUITE_P(LockFiles, UnusableLock, ::testing::ValuesIn(UnusableLockFiles()),
                         [](const ::testing::TestParamInfo<UnusableLockFile>& info) {
                           return info.param.name;
                         });

// A process id that no process of this namespace has now, with the one
// before it free too: the last one given out in a new namespace before a
// game, which then gets it.
long FreeProcessId() {
  long largest = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  for (long pid = largest - 2; pid > 1000; --pid)
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return pid;
  return 0;
}

// Alice's game runs in a PID namespace of its own (a container) and is
// stopped in its save; a game started meanwhile in the same play directory
// cannot see her process, and leaves her new table alone: she goes on and
// keeps her entry.
TEST(PlayDirLock, AStartLeavesTheSaveOfAGameInAnotherPidNamespace) {
  ASSERT_EQ(geteuid(), 0u) << "a PID namespace is made as root (as CI runs)";
  testing::PlayDir dir;
  dir.Write("alice-keys.txt", AliceRun().keys);
  const long pid = FreeProcessId();
  ASSERT_GT(pid, 0);
  Launch launch;
  // The game gets the id after the one given out last; the shell waits for it.
  launch.wrapper = "unshare --pid --fork --kill-child --mount-proc sh -c 'echo " +
                   std::to_string(pid - 1) +
                   " >/proc/sys/kernel/ns_last_pid && \"$0\" \"$@\"; exit $?'";
  Runner alice("--frames 40000 --keys alice-keys.txt --stop-in-save hi5.dat", "alice-out.txt",
               launch);
  const std::string saving = ".hi5.dat.tmp-" + std::to_string(pid);
  ASSERT_TRUE(WaitForFile(saving)) << dir.Read("alice-out.txt");
  Runner other("--frames 5", "other-out.txt");
  EXPECT_EQ(other.Wait(), 0) << dir.Read("other-out.txt");
  EXPECT_TRUE(dir.Exists(saving)) << "the start removed a save under way";
  alice.SignalAll(SIGCONT);
  ASSERT_EQ(alice.Wait(), 0) << dir.Read("alice-out.txt");
  const auto table = TableOnFile("hi5.dat");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "Alice");
}

// A headless display that calls `held` at each frame shown, counted or not.
class WatchedDisplay : public HeadlessDisplay {
 public:
  std::function<void()> held;

 protected:
  void NextFrame() override {
    HeadlessDisplay::NextFrame();
    if (held) held();
  }
};

// Another game's lock of the play directory itself.
class DirectoryLockHolder {
 public:
  DirectoryLockHolder() : descriptor_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(flock(descriptor_, LOCK_EX), 0);
  }
  ~DirectoryLockHolder() { Release(); }
  void Release() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
};

// While a save waits, the frames go on being shown but are not counted and
// the frame buffer stays as it was; after a few seconds the window's layer
// shows the wait and standard error says it once; the card goes when the
// lock is had.
TEST(PlayDirLock, AWaitingSaveHoldsTheFrameAndShowsTheWaitOverIt) {
  testing::PlayDir dir(false);
  WatchedDisplay display;
  RunToEnd(display, [&] { display.SetVideoMode(VideoMode::Mode640x480x16); });
  display.FillBox(10, 10, 100, 100, 4);
  const std::vector<std::uint8_t> picture(display.FrameBuffer().begin(),
                                          display.FrameBuffer().end());
  const long frames = display.Frame();
  DirectoryLockHolder holder;
  long shown = 0;
  long held = 0;
  display.held = [&] {
    ++held;
    if (!display.SaveWaitShown()) return;
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), display.FrameBuffer().begin()));
    if (++shown == 3) holder.Release();
  };
  ::testing::internal::CaptureStderr();
  bool had = false;
  {
    const PlayDirLock lock(display);
    had = lock.Held();
    EXPECT_FALSE(display.SaveWaitShown());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kWaitLine);
  EXPECT_TRUE(had);
  EXPECT_EQ(shown, 3);
  EXPECT_GT(held, shown) << "frames were held before the card";
  EXPECT_EQ(display.Frame(), frames) << "no frame counted";
}

using SettingsMerge = testing::RecordsTest;

// A game read Lisa and Mellan, then entered Kalle; meanwhile another game
// saved the file shown. The save keeps the other's names behind Kalle and
// its Difficulty unless this game chose one; a file that does not read as
// settings, or none, leaves this game's own.
TEST_F(SettingsMerge, TheOtherGamesSettingsStayBehindThisRunsChoices) {
  const struct {
    const char* label;
    std::string other;  // the file when this game saves ("" removed)
    bool chose_extrem;
    std::string saved;
  } cases[] = {
      {"names and Difficulty", "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Anna\"\r\n3\r\n", false,
       "\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Anna\"\r\n\"Kalle\"\r\n3\r\n"},
      {"this game chose", "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Anna\"\r\n3\r\n", true,
       "\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Anna\"\r\n\"Kalle\"\r\n5\r\n"},
      {"the same name twice", "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Kalle\"\r\n2\r\n", false,
       "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Kalle\"\r\n2\r\n"},
      {"five names", "\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n\"E\"\r\n1\r\n", false,
       "\"B\"\r\n\"C\"\r\n\"D\"\r\n\"E\"\r\n\"Kalle\"\r\n1\r\n"},
      {"a damaged file", "\"A\"\r\n\"B\"\r\n", false,
       "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Kalle\"\r\n2\r\n"},
      {"no file", "", false, "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Kalle\"\r\n2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Game game(display);
    dir.Write("namn.dat", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n2\r\n");
    LoadSettings(game);
    EnsureValidDifficulty(game);
    RememberName(game, "Kalle");
    if (c.chose_extrem) {
      game.difficulty = 5;
      game.choices.difficulty_chosen = true;
    }
    if (c.other.empty())
      fs::remove("namn.dat");
    else
      dir.Write("namn.dat", c.other);
    ASSERT_EQ(Run([&] { SaveSettings(game); }).message, "");
    EXPECT_EQ(dir.Read("namn.dat"), c.saved);
  }
}

struct SignalCase {
  const char* screen;
  int signal_number;
};

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

// After Level and Lätt, each signal at each screen ends the game in order:
// status 0, and the settings hold Lätt, and at the question the name entered
// (the title comes before the menu, so there the file stays as it was).
TEST_P(EndSignal, EndsTheGameInOrderAndKeepsTheSettings) {
  static const RecordedRun run = RecordRun("l", "Kalle");
  const SignalCase& c = GetParam();
  testing::PlayDir dir;
  const std::string settings = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n3\r\n";
  dir.Write("namn.dat", settings);
  dir.Write("keys.txt", run.keys);
  const long frame = std::string(c.screen) == "title" ? 100 : run.frames.at(c.screen);
  Runner game("--frames 40000 --keys keys.txt --screenshot-at " + std::to_string(frame) +
                  ":ready.png --hold-at " + std::to_string(frame) + ":never",
              "out.txt");
  ASSERT_TRUE(WaitForFile("ready.png")) << dir.Read("out.txt");
  game.Signal(c.signal_number);
  EXPECT_EQ(game.Wait(), 0) << dir.Read("out.txt");
  EXPECT_NE(dir.Read("out.txt").find("frames: " + std::to_string(frame) + "\n"), std::string::npos)
      << "ends at the frame it stood at: " << dir.Read("out.txt");
  const std::string screen = c.screen;
  if (screen == "title")
    EXPECT_EQ(dir.Read("namn.dat"), settings);
  else if (screen == "question")
    EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Kalle\"\r\n1\r\n");
  else
    EXPECT_EQ(dir.Read("namn.dat"), "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n1\r\n");
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  for (const char* screen : {"title", "chosen", "play", "name", "question"})
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
      cases.push_back({screen, signal_number});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ScreensAndSignals, EndSignal, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.screen) + "_" +
                                  sigabbrev_np(info.param.signal_number);
                         });

// Stopped in play (Ctrl+Z) and continued, the game pauses as on a lost
// focus: the kept replay has the focus loss, at the frame it went on.
TEST(StopAndContinue, PlayPausesWhenTheProcessGoesOn) {
  testing::PlayDir dir;
  // Spela, the banner's key, and Esc a while after the hold.
  const long held = 760;
  dir.Write("keys.txt", "600 s\n700 x\n" + std::to_string(held + 120) + " esc\n");
  Runner game("--frames " + std::to_string(held + 2000) + " --keys keys.txt --screenshot-at " +
                  std::to_string(held) + ":ready.png --hold-at " + std::to_string(held) + ":go",
              "out.txt");
  ASSERT_TRUE(WaitForFile("ready.png")) << dir.Read("out.txt");
  game.Signal(SIGSTOP);
  std::this_thread::sleep_for(50ms);
  game.Signal(SIGCONT);
  std::this_thread::sleep_for(50ms);
  Touch("go");
  EXPECT_EQ(game.Wait(), 0) << dir.Read("out.txt");
  std::string replay;
  for (const auto& entry : fs::directory_iterator("replays"))
    replay = testing::ReadWholeFile(entry.path());
  EXPECT_NE(replay.find("\nfocus "), std::string::npos) << replay;
}

}  // namespace
}  // namespace ormen
