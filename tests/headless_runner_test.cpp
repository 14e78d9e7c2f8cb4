// The headless runner's command line as a user meets it: a key file it
// cannot read and options it does not know are told and end with status 2;
// --help, --version, and a run in a play directory of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/play_dir.h"

namespace ormen {
namespace {

// The status stays -1 when the runner could not be started or did not exit normally, a value that
// no test here expects.
struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

// The command goes through the shell, which splits the arguments at blanks and takes quotes away,
// so a test can pass an empty argument as ''. The 2>&1 puts error messages into the same pipe, as
// popen hands over standard output only.
Outcome RunRunner(const std::string& arguments) {
  Outcome outcome;
  const std::string command = std::string(ORMEN_HEADLESS_RUNNER) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  // Reads until the runner closes its end, which has to come before pclose: a runner with more to
  // say than the pipe holds would otherwise not get to finish. Appending by length keeps zero
  // bytes in the output.
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    outcome.output.append(buffer, got);
  const int status = pclose(pipe);
  // What pclose returns is a wait status, not the exit status itself, and has to be taken apart
  // before it is compared with 0 to 3.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(HeadlessRunner, TellsWhatItCannotDoAndEndsWithStatusTwo) {
  testing::PlayDir dir;
  // A directory is a case apart from a missing file: on Linux opening it for reading can succeed,
  // and only the read then fails.
  std::filesystem::create_directory("keys.d");
  struct Case {
    const char* arguments;
    const char* told;
  };
  for (const Case& c : {Case{"--keys keys.d --frames 10", "cannot read the key file keys.d"},
                        Case{"--keys missing.txt --frames 10", "cannot read the key file missing.txt"},
                        Case{"--bogus", "unrecognized option '--bogus'"},
                        Case{"--bogus 5", "unrecognized option '--bogus'"},
                        Case{"--frames", "option '--frames' requires an argument"},
                        Case{"--frames ten", "--frames needs a whole number, not ten"},
                        Case{"--play-dir ''", "--play-dir needs a directory, not ''"},
                        Case{"extra", "unexpected argument 'extra'"}}) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunRunner(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find(c.told), std::string::npos) << outcome.output;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the arguments begin with --keys. An unreadable key file is no mistake in the options, and
    // the hint is not asked for there.
    if (std::string(c.arguments).rfind("--keys", 0) != 0) {
      EXPECT_NE(outcome.output.find("Try 'ormen-headless --help'."), std::string::npos);
    }
    EXPECT_EQ(outcome.output.find("frames:"), std::string::npos) << "no run";
  }
}

TEST(HeadlessRunner, HelpAndVersion) {
  const Outcome help = RunRunner("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: ormen-headless [OPTION]...\n", 0), 0u) << help.output;
  for (const char* option : {"--time", "--frames", "--keys", "--screenshot-at", "--play-dir",
                             "--data-dir", "--copy-assets", "--version"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  const Outcome version = RunRunner("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("ormen-headless 2.01\n", 0), 0u) << version.output;
}

TEST(HeadlessRunner, PlaysInTheNamedDirectoryWithTheKeysNamedFromWhereItStarted) {
  testing::PlayDir dir(false);
  dir.Write("keys.txt", "600 a\n");
  // The test makes neither games nor games/one, so the runner has to make both. The key file and
  // the screenshot are named from the starting directory and must not move with the play
  // directory: end.png is looked for beside keys.txt.
  const Outcome outcome = RunRunner("--play-dir games/one --copy-assets --data-dir " +
                                    testing::DataDir().string() +
                                    " --keys keys.txt --frames 5000 --screenshot end.png");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ended: exit status 0"), std::string::npos) << outcome.output;
  for (const char* file : {"palette.pal", "vilbor.img", "2.img", "namn.dat"})
    EXPECT_TRUE(dir.Exists(std::string("games/one/") + file)) << file;
  EXPECT_TRUE(dir.Exists("end.png"));
}

TEST(HeadlessRunner, APlayDirectoryThatCannotBeMadeEndsWithStatusOne) {
  testing::PlayDir dir(false);
  // A plain file as part of the path makes creating the directory fail whatever the user's
  // permissions are, so the test holds for root too.
  dir.Write("file", "");
  const Outcome outcome = RunRunner("--play-dir file/games --frames 10");
  // Status 1, not 2: the command line itself is well formed.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("ormen-headless: cannot make the play directory file/games: "
                                "Not a directory"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("frames:"), std::string::npos) << "no run";
}

TEST(HeadlessRunner, RunsAKeyFileToItsEnd) {
  testing::PlayDir dir;
  // A line starting with # is passed over; the other gives a frame number and the key to queue at
  // it.
  dir.Write("keys.txt", "# to the menu and out\n600 a\n");
  const Outcome outcome = RunRunner("--keys keys.txt --frames 5000");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ended: exit status 0"), std::string::npos) << outcome.output;
}


// A game played by a key file: Spela, the banner's key, two turns, into the
// wall; its replay is what --verify and --replay read.
std::string PlayAGame(testing::PlayDir& dir) {
  dir.Write("keys.txt", "600 s\n700 x\n760 up\n800 left\n");
  const Outcome outcome = RunRunner("--keys keys.txt --frames 3000");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::string name;
  // Keeps the last name the iterator gives, in no set order, so the play directory must hold just
  // the one replay of this game. The name stays relative, ready to go into a command line.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "replays"))
    name = "replays/" + entry.path().filename().string();
  // An ASSERT cannot stand here, since it returns without a value and this function returns a
  // string. After a failure the caller therefore goes on with an empty name.
  EXPECT_FALSE(name.empty());
  return name;
}

TEST(HeadlessRunner, VerifyTellsOkWhatDiffersOrTheFaultyLine) {
  testing::PlayDir dir;
  const std::string replay = PlayAGame(dir);
  const std::string text = dir.Read(replay);
  const Outcome ok = RunRunner("--verify " + replay);
  EXPECT_EQ(ok.status, 0) << ok.output;
  // Everything after the first line must be exactly "ok". Without any line end, find gives npos,
  // adding 1 wraps to 0, and the whole output is compared and fails.
  EXPECT_EQ(ok.output.substr(ok.output.find('\n') + 1), "ok\n");
  EXPECT_EQ(ok.output.rfind("score 0 stage 1 frames ", 0), 0u) << ok.output;

  std::string edited = text;
  // The 9 is the length of the text searched for, both line ends included. They tie the match to a
  // whole line, and the new text is as long, so no other line moves.
  edited.replace(edited.find("\nscore 0\n"), 9, "\nscore 5\n");
  dir.Write("edited.txt", edited);
  const Outcome differs = RunRunner("--verify edited.txt");
  // Status 3 is for a replay that can be read but plays out differently; one that cannot be read
  // or understood gives 2.
  EXPECT_EQ(differs.status, 3);
  EXPECT_NE(differs.output.find("score 0, the replay says 5"), std::string::npos) << differs.output;
  EXPECT_EQ(differs.output.find("ok"), std::string::npos);

  dir.Write("cut.txt", text.substr(0, text.find("\nframes")));
  const Outcome cut = RunRunner("--verify cut.txt");
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.output.find("cut.txt:10: expected \"frames N\""), std::string::npos) << cut.output;

  // The length is given because one of the bytes is zero: built from the bare literal, the string
  // would end there, after six bytes.
  dir.Write("garbage.txt", std::string("\x7f\x45LF\x01\x02\x00\xff", 8));
  const Outcome garbage = RunRunner("--verify garbage.txt");
  EXPECT_EQ(garbage.status, 2);
  EXPECT_NE(garbage.output.find("garbage.txt:1: not a replay"), std::string::npos) << garbage.output;

  const Outcome missing = RunRunner("--verify none.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("cannot read the replay none.txt"), std::string::npos);
}

TEST(HeadlessRunner, ReplayShowsTheGameToItsEnd) {
  testing::PlayDir dir;
  const std::string replay = PlayAGame(dir);
  // No key file and no frame limit are given, so the replay alone has to bring the run to its end.
  const Outcome watched = RunRunner("--replay " + replay + " --screenshot end.png");
  EXPECT_EQ(watched.status, 0) << watched.output;
  EXPECT_NE(watched.output.find("ended: exit status 0"), std::string::npos) << watched.output;
  EXPECT_TRUE(dir.Exists("end.png"));
}

}  // namespace
}  // namespace ormen
