// The headless runner's command line as a user meets it: a key file it
// cannot read and options it does not know are told and end with status 2;
// --help, --version, and a run in a play directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/key_file.h"
#include "replay/replay_format.h"
#include "tests/support/languages.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"

namespace ormen {
namespace {

using Outcome = testing::CommandOutcome;

Outcome RunRunner(const std::string& arguments) {
  return testing::RunCommand(std::string(ORMEN_HEADLESS_RUNNER) + " " + arguments);
}

TEST(HeadlessRunner, TellsWhatItCannotDoAndEndsWithStatusTwo) {
  testing::PlayDir dir;
  std::filesystem::create_directory("keys.d");
  struct Case {
    const char* arguments;
    const char* told;
  };
  for (const Case& c :
       {Case{"--keys keys.d --frames 10", "cannot read the key file keys.d"},
        Case{"--keys missing.txt --frames 10", "cannot read the key file missing.txt"},
        Case{"--bogus", "unrecognized option '--bogus'"},
        Case{"--bogus 5", "unrecognized option '--bogus'"},
        Case{"--frames", "option '--frames' requires an argument"},
        Case{"--frames ten", "--frames needs a whole number, not ten"},
        Case{"--play-dir ''", "option '--play-dir' needs a directory, not ''"},
        Case{"--language fi", "invalid language 'fi' (en or sv)"},
        Case{"extra", "unexpected argument 'extra'"}}) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunRunner(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find(c.told), std::string::npos) << outcome.output;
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
  for (const char* option :
       {"--time", "--frames", "--keys", "--screenshot-at", "--play-dir", "--data-dir",
        "--copy-assets", "--language", "--settings-at-every-change", "--version"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  const Outcome version = RunRunner("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("ormen-headless 2.01\n", 0), 0u) << version.output;
}

TEST(HeadlessRunner, PlaysInTheNamedDirectoryWithTheKeysNamedFromWhereItStarted) {
  testing::PlayDir dir(false);
  dir.Write("keys.txt", "600 a\n");
  const Outcome outcome =
      RunRunner("--play-dir games/one --copy-assets --data-dir " + testing::DataDir().string() +
                " --keys keys.txt --frames 5000 --screenshot end.png");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ended: exit status 0"), std::string::npos) << outcome.output;
  for (const char* file : {"palette.pal", "vilbor.img", "2.img", "namn.dat"})
    EXPECT_TRUE(dir.Exists(std::string("games/one/") + file)) << file;
  EXPECT_TRUE(dir.Exists("end.png"));
}

TEST(HeadlessRunner, APlayDirectoryThatCannotBeMadeEndsWithStatusOne) {
  testing::PlayDir dir(false);
  dir.Write("file", "");
  const Outcome outcome = RunRunner("--play-dir file/games --frames 10");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("ormen-headless: cannot make the play directory file/games: "
                                "Not a directory"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("frames:"), std::string::npos) << "no run";
}

// A play directory without the asset files: with --data-dir named the start
// tells which directory lacks them and the way to them, and no game runs;
// without, the game itself finds palette.pal missing and says so on its
// screen. The play directory gets nothing either way.
TEST(HeadlessRunner, AssetFilesMissingWhereTheRunPlaysAreToldWithTheirWay) {
  testing::PlayDir dir(false);
  std::filesystem::create_directory("empty");
  const std::string data = testing::DataDir().string();
  struct Case {
    std::string arguments;
    std::string output;
  };
  const Case cases[] = {
      {"--play-dir empty --data-dir " + data,
       "ormen-headless: the play directory empty has no palette.pal, vilbor.img, 2.img; "
       "--copy-assets copies them in from " +
           data + "\n"},
      {"--data-dir " + data,
       "ormen-headless: the current directory has no palette.pal, vilbor.img, 2.img; "
       "--copy-assets copies them in from " +
           data + "\n"},
      {"--play-dir empty", "\npalette.pal saknas\nframes: 0\nended: exit status 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunRunner(c.arguments + " --frames 10");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_TRUE(std::filesystem::is_empty("empty"));
  }
}

TEST(HeadlessRunner, RunsAKeyFileToItsEnd) {
  testing::PlayDir dir;
  dir.Write("keys.txt", "# to the menu and out\n600 a\n");
  const Outcome outcome = RunRunner("--keys keys.txt --frames 5000");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ended: exit status 0"), std::string::npos) << outcome.output;
}

// Svår chosen in the Level menu is in the settings file while the run goes
// on only when asked for: by default the settings wait for the end, which a
// run stopped at its frame limit never reaches.
TEST(HeadlessRunner, SavesTheSettingsAtEveryChangeWhenAsked) {
  struct Case {
    const char* options;
    const char* settings;
  };
  for (const Case& c :
       {Case{"--settings-at-every-change", "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n3\r\n"},
        Case{"", ""}}) {
    SCOPED_TRACE(c.options);
    testing::PlayDir dir;
    dir.Write("keys.txt", "600 l\n700 s\n");
    const Outcome outcome = RunRunner(std::string(c.options) + " --keys keys.txt --frames 900");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("ended: stopped"), std::string::npos) << outcome.output;
    EXPECT_EQ(dir.Read("namn.dat"), c.settings);
  }
}

// A game played by a key file: Spela, the banner's key, two turns, into the
// wall; its replay is what --verify and --replay read.
std::string PlayAGame(testing::PlayDir& dir) {
  dir.Write("keys.txt", "600 s\n700 x\n760 up\n800 left\n");
  const Outcome outcome = RunRunner("--keys keys.txt --frames 3000");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::string name;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "replays"))
    name = "replays/" + entry.path().filename().string();
  EXPECT_FALSE(name.empty());
  return name;
}

TEST(HeadlessRunner, VerifyTellsOkWhatDiffersOrTheFaultyLine) {
  testing::PlayDir dir;
  const std::string replay = PlayAGame(dir);
  const std::string text = dir.Read(replay);
  const Outcome ok = RunRunner("--verify " + replay);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(ok.output.substr(ok.output.find('\n') + 1), "ok\n");
  EXPECT_EQ(ok.output.rfind("score 0 stage 1 frames ", 0), 0u) << ok.output;

  std::string edited = text;
  edited.replace(edited.find("\nscore 0\n"), 9, "\nscore 5\n");
  dir.Write("edited.txt", edited);
  const Outcome differs = RunRunner("--verify edited.txt");
  EXPECT_EQ(differs.status, 3);
  EXPECT_NE(differs.output.find("score 0, the replay says 5"), std::string::npos) << differs.output;
  EXPECT_EQ(differs.output.find("ok"), std::string::npos);

  dir.Write("cut.txt", text.substr(0, text.find("\nframes")));
  const Outcome cut = RunRunner("--verify cut.txt");
  EXPECT_EQ(cut.status, 2);
  // The game's replay has its table's names on line 6: "frames" is line 11.
  EXPECT_NE(cut.output.find("cut.txt:11: expected \"frames N\""), std::string::npos) << cut.output;

  dir.Write("garbage.txt", std::string("\x7f\x45LF\x01\x02\x00\xff", 8));
  const Outcome garbage = RunRunner("--verify garbage.txt");
  EXPECT_EQ(garbage.status, 2);
  EXPECT_NE(garbage.output.find("garbage.txt:1: not a replay"), std::string::npos)
      << garbage.output;

  const Outcome missing = RunRunner("--verify none.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("cannot read the replay none.txt"), std::string::npos);
}

// A game in the language the command line names is kept as a replay in
// that language, which verifies and plays back; a Swedish game's replay has
// no language line.
TEST(HeadlessRunner, AGamesReplayKeepsTheLanguageItWasPlayedIn) {
  struct Case {
    const char* option;
    bool english_line;
  };
  for (const Case& c :
       {Case{"--language en", true}, Case{"--language sv", false}, Case{"", false}}) {
    SCOPED_TRACE(c.option);
    testing::PlayDir dir;
    // Enter takes the menu's first choice, in either language.
    dir.Write("keys.txt", "600 enter\n700 x\n760 up\n800 left\n");
    const Outcome played = RunRunner(std::string(c.option) + " --keys keys.txt --frames 3000");
    EXPECT_EQ(played.status, 0) << played.output;
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator("replays", none))
      names.push_back("replays/" + entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    const std::string text = dir.Read(names[0]);
    EXPECT_EQ(text.find("\ndifficulty 2\nlanguage en\nrandom ") != std::string::npos,
              c.english_line)
        << text;
    EXPECT_EQ(text.find("language") == std::string::npos, !c.english_line) << text;
    const ReplayReading reading = ReadReplay(text);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.replay.language, c.english_line ? English() : Language::kSwedish);
    const Outcome verified = RunRunner("--verify " + names[0]);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(verified.output.substr(verified.output.find('\n') + 1), "ok\n");
  }
}

// The key file's game's replay with one line changed.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find("\n" + from + "\n");
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at + 1, from.size(), to);
  return text;
}

TEST(HeadlessRunner, VerifyTellsWhatElseDiffersAndPlaysAnotherVersionsReplay) {
  testing::PlayDir dir;
  const std::string text = dir.Read(PlayAGame(dir));
  ASSERT_NE(text.find("\nscore 0\n"), std::string::npos) << "a game of no points";
  struct Case {
    const char* what;
    std::string replay;
    int status;
    std::string output;  // after the line "score 0 stage 1 frames F"
  };
  const Case cases[] = {
      // No points beat the tenth highscore, 0.
      {"table edited", Edited(text, "table no", "table yes"), 3, "table no, the replay says yes\n"},
      {"another version", Edited(text, "version 2.01", "version 1.99"), 0,
       "ormen-headless: edited.txt: recorded by version 1.99, played by 2.01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("edited.txt", c.replay);
    const Outcome outcome = RunRunner("--verify edited.txt");
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << outcome.output;
  }
  // The version's line goes before the playback's report, which says ok.
  const Outcome other = RunRunner("--verify edited.txt");
  EXPECT_EQ(other.output.substr(other.output.find('\n') + 1).substr(0, 6), "score ");
  EXPECT_EQ(other.output.substr(other.output.size() - 3), "ok\n");
}

// What a file holds is quoted escaped: a replay's version line with a title
// change and a clipboard write (OSC 0 and OSC 52) reaches standard error as
// text, from --verify and --replay alike, and so does a key file's word.
TEST(HeadlessRunner, AFilesTextIsToldEscaped) {
  testing::PlayDir dir;
  const std::string text = dir.Read(PlayAGame(dir));
  constexpr const char* kControls = "\x1b]0;pwned\x07\x1b]52;c;aGk=\x07";
  constexpr const char* kEscaped = "\\x1B]0;pwned\\x07\\x1B]52;c;aGk=\\x07";
  dir.Write("osc.txt", Edited(text, "version 2.01", std::string("version 2.01") + kControls));
  for (const char* option : {"--verify", "--replay"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = RunRunner(std::string(option) + " osc.txt");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.rfind("ormen-headless: osc.txt: recorded by version 2.01" +
                                       std::string(kEscaped) + ", played by 2.01\n",
                                   0),
              0U)
        << outcome.output;
    EXPECT_EQ(outcome.output.find_first_of("\x1b\x07"), std::string::npos) << outcome.output;
  }
  dir.Write("keys.txt", std::string("10 ") + kControls + "\n");
  const Outcome keys = RunRunner("--keys keys.txt --frames 20");
  EXPECT_EQ(keys.status, 2);
  EXPECT_EQ(keys.output, "keys.txt:1: unknown key \"" + std::string(kEscaped) + "\"\n");
}

// A game paused from its first tick (a focus loss at frame 1) and cut a
// billion frames later, in 184 bytes: the check passes the pause in one step.
constexpr const char* kPausedBillion =
    "ormen-replay 1\nversion 2.01\ndifficulty 2\nrandom cec260222df86afb\n"
    "highscores 0 0 0 0 0 0 0 0 0 0\nring 0 0 0 0 0 0 0 0 0 0\ntable no\nscore 0\nstage 1\n"
    "frames 1000000000\ncut yes\nfocus 1\nend\n";

TEST(HeadlessRunner, VerifiesAPauseOfABillionFrames) {
  testing::PlayDir dir;
  dir.Write("paused.txt", kPausedBillion);
  const Outcome outcome = RunRunner("--verify paused.txt");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output, "score 0 stage 1 frames 1000000000 (cut)\nok\n");
}

TEST(HeadlessRunner, AFileThatCannotBeReadIsToldWithTheReason) {
  testing::PlayDir dir;
  std::filesystem::create_directory("folder.txt");
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c :
       {Case{"none.txt", "No such file or directory"}, Case{"folder.txt", "Is a directory"},
        Case{"fifo.txt", "not a regular file"}}) {
    SCOPED_TRACE(c.file);
    for (const char* option : {"--verify", "--replay"}) {
      const Outcome outcome = RunRunner(std::string(option) + " " + c.file);
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.output, "ormen-headless: cannot read the replay " + std::string(c.file) +
                                    ": " + c.reason + "\n");
    }
  }
}

// Runs the runner with keys.txt and `options` in the background, held at the
// end of `frame`, and sends it `signal` there; what it printed once it ended.
std::string EndedBySignalAt(testing::PlayDir& dir, const std::string& options, long frame,
                            int signal) {
  const std::string held = std::to_string(frame) + ":";
  const std::string command = std::string(ORMEN_HEADLESS_RUNNER) + " --keys keys.txt " + options +
                              " --screenshot-at " + held + "held.png --hold-at " + held +
                              "never >out.txt 2>&1 & echo $! >pid.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  for (int i = 0; i < 1000 && !dir.Exists("held.png"); ++i) usleep(10'000);
  EXPECT_TRUE(dir.Exists("held.png")) << "the run reached its hold";
  const pid_t pid = std::stoi(dir.Read("pid.txt"));
  kill(pid, signal);
  // Its last words come once its files are written.
  for (int i = 0; i < 1000 && dir.Read("out.txt").find("ended:") == std::string::npos; ++i)
    usleep(10'000);
  dir.Write("never", "");  // lets a run that did not take the signal go on to its end
  testing::WaitUntilEnded(pid);
  return dir.Read("out.txt");
}

// The key file's game held in play at a frame, the runner ended there by a
// signal: the game is kept, cut at that frame, and verifies.
TEST(HeadlessRunner, AGameEndedBySignalInItsMiddleIsKeptAndVerifies) {
  // (A shell's background command ignores SIGINT, so it is not among them.)
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    testing::PlayDir dir;
    dir.Write("keys.txt", "600 s\n700 x\n760 up\n");
    EXPECT_EQ(EndedBySignalAt(dir, "--frames 5000", 780, signal),
              "frames: 780\nended: exit status 0\n");
    std::vector<std::string> names;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator("replays", none))
      names.push_back(entry.path().filename());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(dir.Read("replays/" + names[0]).find("\nframes 80\ncut yes\n"), std::string::npos);
    const Outcome verified = RunRunner("--verify replays/" + names[0]);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(verified.output, "score 0 stage 1 frames 80 (cut)\nok\n");
    // Watched, it stands where it was ended (frames not counted), then the
    // playback ends: the banner and the 80 frames, no "Game Over" after them.
    const Outcome watched = RunRunner("--replay replays/" + names[0]);
    EXPECT_EQ(watched.status, 0);
    ASSERT_EQ(watched.output.rfind("frames: ", 0), 0u) << watched.output;
    EXPECT_LT(std::stol(watched.output.substr(8)), 90 + 80 + 10) << watched.output;
    EXPECT_NE(watched.output.find("\nended: exit status 0\n"), std::string::npos);
  }
}

// Mellan at 02:30:21 (Difficulty 2 in the settings): the snake goes straight
// on for points, and the name prompt is up by frame 1900.
constexpr const char* kTableGameKeys = "720 s\n800 space\n";
constexpr const char* kTableGameTime = "--time 02:30:21";

// A signal while a new highscore's name is typed is an orderly end that
// keeps the result: the table file is what Enter would have saved with the
// name typed so far (none typed: with the newest recent name, which Tab
// gives), and the settings remember the name as Enter does.
TEST(HeadlessRunner, ASignalAtTheNameEntryKeepsTheResult) {
  const std::string before = "\"Kalle\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n2\r\n";
  struct Case {
    const char* what;
    const char* typed;    // key lines from the prompt on
    const char* entered;  // and what Enter needs for the same name
    std::string settings_after;
  };
  const Case cases[] = {
      {"two letters typed", "1900 K\n1905 a\n", "1960 enter\n",
       "\"\"\r\n\"\"\r\n\"\"\r\n\"Lisa\"\r\n\"Ka\"\r\n2\r\n"},
      {"none typed", "", "1900 tab\n1960 enter\n", before},
  };
  for (const int signal : {SIGTERM, SIGHUP}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + c.what);
      testing::PlayDir entered;
      entered.Write("namn.dat", before);
      entered.Write("keys.txt", std::string(kTableGameKeys) + c.typed + c.entered);
      const Outcome run = RunRunner(std::string(kTableGameTime) + " --keys keys.txt --frames 2000");
      ASSERT_EQ(run.status, 0) << run.output;
      const std::string table = entered.Read("hi2.dat");
      ASSERT_EQ(table.size(), 180u);

      testing::PlayDir dir;
      dir.Write("namn.dat", before);
      dir.Write("keys.txt", std::string(kTableGameKeys) + c.typed);
      EXPECT_EQ(EndedBySignalAt(dir, std::string(kTableGameTime) + " --frames 5000", 1950, signal),
                "frames: 1950\nended: exit status 0\n");
      EXPECT_EQ(dir.Read("hi2.dat"), table) << "the table as Enter saves it";
      EXPECT_EQ(dir.Read("namn.dat"), c.settings_after);
    }
  }
}

// AddressSanitizer reserves terabytes of address space as it starts, so a
// build with it cannot run under a limit of its address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct LimitedOutcome {
  int status = -1;  // the exit status, -1 when a signal ended it
  int signal = 0;
  std::string output;
};

// Runs the runner with `arguments` in a child whose `resource` is limited to
// `bytes` (the address space but in a build with AddressSanitizer, see
// above; the size of files it writes), SIGXFSZ as it is by default: what the
// runner does about it is its own. The output comes through a pipe, which
// no file size limit cuts short.
LimitedOutcome RunLimited(const std::vector<std::string>& arguments, int resource, rlim_t bytes) {
  int output[2];
  if (pipe(output) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], 1);
    dup2(output[1], 2);
    close(output[0]);
    close(output[1]);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{bytes, bytes};
    if (resource != RLIMIT_AS || !kAddressSanitizer) setrlimit(resource, &limit);
    std::vector<char*> argv{const_cast<char*>(ORMEN_HEADLESS_RUNNER)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  LimitedOutcome outcome;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(output[0], buffer, sizeof buffer)) > 0;)
    outcome.output.append(buffer, static_cast<std::size_t>(got));
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

LimitedOutcome RunWithinAddressSpace(const std::vector<std::string>& arguments, rlim_t bytes) {
  return RunLimited(arguments, RLIMIT_AS, bytes);
}

constexpr rlim_t kSmallAddressSpace = 600'000'000;

// The key file's game's replay grown with `filler` lines to at most `size`
// bytes: key lines go before its "end" (the header then claims the frames
// they are at), blank lines after it.
std::string GameFilledTo(std::string game, std::size_t size, const std::string& filler) {
  std::string tail;
  if (filler != "\n") {
    const std::size_t frames = game.find("\nframes ") + 1;
    game.replace(frames, game.find('\n', frames) - frames, "frames 100000");
    game.resize(game.size() - 4);  // "end\n", after the keys
    tail = "end\n";
  }
  std::size_t lines = (size - game.size() - tail.size()) / filler.size();
  std::string block;
  for (int i = 0; i < 4096; ++i) block += filler;
  game.reserve(size);
  for (; lines >= 4096; lines -= 4096) game += block;
  for (; lines > 0; --lines) game += filler;
  return game + tail;
}

// However large a file, reading it takes a few times the room of its bytes at
// most (here within 600 MB of address space), and what is too large is
// refused by its size: each run ends with a status, never a signal.
TEST(HeadlessRunner, VerifyReadsAnyFileWithinLittleMemory) {
  testing::PlayDir dir;
  const std::string game = dir.Read(PlayAGame(dir));
  constexpr std::size_t kOldLimit = std::size_t{64} << 20;
  struct Case {
    const char* what;
    std::size_t size;
    const char* filler;
    int status;
    const char* told;
  };
  for (const Case& c : {
           Case{"keys up to the limit", kLargestReplayBytes, "key 99999 s\n", 3,
                "keys after the game's end"},
           Case{"blank lines up to the limit", kLargestReplayBytes, "\n", 0, "\nok\n"},
           Case{"keys up to 64 MiB", kOldLimit - 1, "key 99999 s\n", 2, "too large for a replay"},
           Case{"blank lines up to 64 MiB", kOldLimit - 1, "\n", 2, "too large for a replay"},
       }) {
    SCOPED_TRACE(c.what);
    const std::string text = GameFilledTo(game, c.size, c.filler);
    ASSERT_LE(text.size(), c.size);
    ASSERT_GT(text.size(), c.size - 16);
    dir.Write("large.txt", text);
    const LimitedOutcome outcome =
        RunWithinAddressSpace({"--verify", "large.txt"}, kSmallAddressSpace);
    EXPECT_EQ(outcome.signal, 0) << outcome.output;
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    EXPECT_NE(outcome.output.find(c.told), std::string::npos) << outcome.output;
  }
}

// A file over the size limit is refused by its size, before a byte of it is
// read: a sparse file of 8 GiB is told at once, with its size.
TEST(HeadlessRunner, AFileOverTheLimitIsRefusedByItsSize) {
  testing::PlayDir dir;
  struct Case {
    const char* what;
    std::uint64_t size;
  };
  for (const Case& c :
       {Case{"a byte over", kLargestReplayBytes + 1}, Case{"8 GiB", std::uint64_t{8} << 30}}) {
    SCOPED_TRACE(c.what);
    dir.Write("huge.txt", "");
    std::filesystem::resize_file(dir.path() / "huge.txt", c.size);
    const LimitedOutcome outcome =
        RunWithinAddressSpace({"--verify", "huge.txt"}, kSmallAddressSpace);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output, "ormen-headless: huge.txt: too large for a replay (" +
                                  std::to_string(c.size) + " bytes, at most " +
                                  std::to_string(kLargestReplayBytes) + ")\n");
  }
}

// Under a file size limit (`ulimit -f`) a write past it fails as on a full
// disk: the run tells it and ends with status 1, never killed by SIGXFSZ.
TEST(HeadlessRunner, AFileSizeLimitIsAFullDisk) {
  struct Case {
    const char* what;
    bool with_assets;  // in the play directory before the run
    std::vector<std::string> arguments;
    rlim_t limit;
    std::string told;
  };
  const std::string data = testing::DataDir().string();
  const Case cases[] = {
      // Mellan at 02:30:21: straight on, points, and a name prompt by frame 1900.
      {"a game that enters the table",
       true,
       {"--time", "02:30:21", "--keys", "keys.txt", "--frames", "2200"},
       0,
       "ormen: Disk full (hi2.dat)\n"},
      {"the first start, copying the asset files",
       false,
       {"--play-dir", "new", "--data-dir", data, "--copy-assets", "--frames", "10"},
       1,
       "ormen-headless: cannot copy " + data + "/palette.pal into the play directory new: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::PlayDir dir(c.with_assets);
    dir.Write("keys.txt", "720 s\n800 space\n1900 K\n1960 enter\n");
    const LimitedOutcome outcome = RunLimited(c.arguments, RLIMIT_FSIZE, c.limit);
    EXPECT_EQ(outcome.signal, 0) << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(c.told), std::string::npos) << outcome.output;
  }
}

// A key file over its 4 MiB is refused by its size before a byte of it is
// read, as the replays are: a sparse one of a gigabyte is told at once. One
// of 4 MiB (its keys, then a long comment) plays its keys.
TEST(HeadlessRunner, AKeyFileOverItsLimitIsRefusedByItsSize) {
  testing::PlayDir dir;
  const std::string refused =
      "ormen-headless: cannot read the key file keys.txt: larger than 4 MiB\n";
  struct Case {
    std::uint64_t size;
    int status;
  };
  for (const Case& c : {Case{kLargestKeyFileBytes, 0}, Case{kLargestKeyFileBytes + 1, 2},
                        Case{std::uint64_t{1} << 30, 2}}) {
    SCOPED_TRACE(c.size);
    dir.Write("keys.txt", "5 esc\n#");
    std::filesystem::resize_file(dir.path() / "keys.txt", c.size);
    const LimitedOutcome outcome =
        RunWithinAddressSpace({"--keys", "keys.txt", "--frames", "20"}, kSmallAddressSpace);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    if (c.status == 0)
      EXPECT_EQ(outcome.output.rfind("frames: 20\n", 0), 0u) << outcome.output;
    else
      EXPECT_EQ(outcome.output, refused);
  }
}

TEST(HeadlessRunner, ReplayShowsTheGameToItsEnd) {
  testing::PlayDir dir;
  const std::string replay = PlayAGame(dir);
  const Outcome watched = RunRunner("--replay " + replay + " --screenshot end.png");
  EXPECT_EQ(watched.status, 0) << watched.output;
  EXPECT_NE(watched.output.find("ended: exit status 0"), std::string::npos) << watched.output;
  EXPECT_EQ(watched.output.find("verify"), std::string::npos) << watched.output;
  EXPECT_TRUE(dir.Exists("end.png"));

  // One that does not verify is shown all the same, and said not to.
  dir.Write("edited.txt", Edited(dir.Read(replay), "score 0", "score 5"));
  const Outcome edited = RunRunner("--replay edited.txt");
  EXPECT_EQ(edited.status, 0) << edited.output;
  EXPECT_NE(edited.output.find("ended: exit status 0"), std::string::npos) << edited.output;
  EXPECT_NE(edited.output.find("ormen-headless: edited.txt: the replay does not verify: score 0, "
                               "the replay says 5\n"),
            std::string::npos)
      << edited.output;
}

}  // namespace
}  // namespace ormen
