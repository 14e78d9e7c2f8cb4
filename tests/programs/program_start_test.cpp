// What every program's main shares: the replay part (a replay read from a
// file or a text, checked, told of), the start's sequence in a program's
// own words, and the options every command line takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/option_scan.h"
#include "programs/replay_check.h"
#include "programs/run_start.h"
#include "programs/shared_options.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

// A game of Mellan whose window lost the focus at its first frame, cut at
// frame 1000: it verifies as it is. `version` and `score` as it claims.
std::string CutReplay(const std::string& version = "2.01", int score = 0) {
  // The run itself scores 0, so another `score` gives a replay that reads well but does not
  // verify. Another `version` still verifies and merely earns a note.
  return "ormen-replay 1\nversion " + version +
         "\ndifficulty 2\nrandom cec260222df86afb\n"
         "highscores 0 0 0 0 0 0 0 0 0 0\nring 0 0 0 0 0 0 0 0 0 0\ntable no\nscore " +
         std::to_string(score) + "\nstage 1\nframes 1000\ncut yes\nfocus 1\nend\n";
}

// Loading from a file and loading from a text must agree on success, on the replay and on the
// error's wording. The cases cover a good replay, a fault inside one, a text of another kind and
// one a single byte over the limit.
TEST(ReplayPart, ATextReadsAsTheSameTextReadFromAFile) {
  const testing::PlayDir dir(false);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a replay", CutReplay()},
      {"a fault at its line", "ormen-replay 1\nversion 2.01\ndifficulty 9\n"},
      {"not a replay", "hello\n"},
      {"too large", std::string(kLargestReplayBytes + 1, '\n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("kept.txt", c.text);
    Replay from_file;
    Replay from_text;
    std::string file_error;
    std::string text_error;
    const bool file_ok = LoadReplayFile("kept.txt", from_file, file_error);
    // The text is given the file's name as well, so that messages which quote the name can be
    // compared word for word.
    EXPECT_EQ(LoadReplayText("kept.txt", c.text, from_text, text_error), file_ok);
    if (file_ok) {
      EXPECT_EQ(from_text, from_file);
    }
    // The file's size is told as the text's, in bytes.
    EXPECT_EQ(text_error, file_error);
  }
}

// A version note comes before the note on verifying, and neither makes the opening fail: `ok`
// turns false just for a text that does not read. `verifies` turns false only when a check was
// made and failed, so it stays true for a replay left unchecked or unread.
TEST(ReplayPart, OpensAReplayWithWhatAProgramTellsOfIt) {
  const testing::PlayDir dir(false);
  const struct {
    const char* what;
    std::string text;
    bool check;
    bool ok;
    std::vector<std::string> notes;
    bool verifies;
  } cases[] = {
      {"one that verifies", CutReplay(), true, true, {}, true},
      {"another version's",
       CutReplay("1.99"),
       true,
       true,
       {"kept.txt: recorded by version 1.99, played by 2.01"},
       true},
      {"one that does not verify",
       CutReplay("1.99", 5),
       true,
       true,
       {"kept.txt: recorded by version 1.99, played by 2.01",
        "kept.txt: the replay does not verify: score 0, the replay says 5"},
       false},
      {"one not checked", CutReplay("2.01", 5), false, true, {}, true},
      {"one that does not read", "hello\n", true, false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("kept.txt", c.text);
    const OpenedReplay opened = OpenReplay("kept.txt", c.check);
    EXPECT_EQ(opened.ok, c.ok);
    // An error text and success exclude each other: there is one exactly when `ok` is false.
    EXPECT_EQ(opened.error.empty(), c.ok) << opened.error;
    EXPECT_EQ(opened.notes, c.notes);
    EXPECT_EQ(opened.verifies, c.verifies);
  }
}

// What a start told, as one line each: "tell: ..." and "end N: ...".
struct Told {
  // Kept in the order of the calls, so comparing the whole list also checks which message came
  // first.
  std::vector<std::string> lines;
  // Both functions hold `this`, so the Told must outlive the voice and stay where it is in memory.
  StartVoice Voice() {
    return {.tell = [this](const std::string& line) { lines.push_back("tell: " + line); },
            .end =
                [this](int status, const std::string& line) {
                  lines.push_back("end " + std::to_string(status) + ": " + line);
                  // The 10 added shows that StartRun hands on what `end` returned and not the
                  // status it passed in: status 2 must come back as 12.
                  return status + 10;
                }};
  }
};

// With both a missing replay and an impossible directory, the one message told shows which step
// ran first: status 2 for the replay, status 1 for the directory. The order also decides where a
// relative replay name is looked up, hence ../kept.txt once the play directory has been entered.
TEST(RunStart, ReadsTheReplayAndEntersThePlayDirInTheOrderAsked) {
  const testing::PlayDir dir(false);
  dir.Write("kept.txt", CutReplay("1.99"));
  dir.Write("a-file", "");
  // Taken before any start, because StartRun changes the current directory of the whole process.
  const std::filesystem::path started = std::filesystem::current_path();
  const std::string no_dir = "a-file/play";  // cannot be made: a file stands in its path
  const std::string no_dir_fault = "cannot make the play directory " + no_dir + ": Not a directory";
  const struct {
    const char* what;
    std::optional<std::string> replay;
    std::string play_dir;
    bool replay_first;
    std::optional<int> ended;
    std::vector<std::string> told;
  } cases[] = {
      {"the game", std::nullopt, "play", false, std::nullopt, {}},
      {"a replay, then the play directory",
       "kept.txt",
       "play",
       true,
       std::nullopt,
       {"tell: kept.txt: recorded by version 1.99, played by 2.01"}},
      {"the play directory, then a replay named from it",
       "../kept.txt",
       "play",
       false,
       std::nullopt,
       {"tell: ../kept.txt: recorded by version 1.99, played by 2.01"}},
      {"a missing replay before a play directory that cannot be made",
       "gone.txt",
       no_dir,
       true,
       12,
       {"end 2: cannot read the replay gone.txt: No such file or directory"}},
      {"a play directory that cannot be made before a missing replay",
       "gone.txt",
       no_dir,
       false,
       11,
       {"end 1: " + no_dir_fault}},
      {"a play directory that cannot be made after a replay",
       "kept.txt",
       no_dir,
       true,
       11,
       {"tell: kept.txt: recorded by version 1.99, played by 2.01", "end 1: " + no_dir_fault}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier round may have ended inside play, where kept.txt and a-file would no longer be
    // found under these names.
    std::filesystem::current_path(started);
    Told told;
    const Start start = StartRun(
        {.replay_file = c.replay,
         .play_dir = PlayDirRequest{.play_dir = c.play_dir, .data_dir = "", .copy_assets = false},
         .replay_first = c.replay_first},
        told.Voice());
    EXPECT_EQ(start.ended, c.ended);
    EXPECT_EQ(told.lines, c.told);
    // A start that ended early promises neither a replay nor a directory, so these are looked at
    // just for a run that goes on.
    if (!c.ended) {
      EXPECT_EQ(start.replay.has_value(), c.replay.has_value());
      EXPECT_EQ(std::filesystem::current_path(), started / c.play_dir);
    }
  }
  // The last round need not have ended where the test began, and the current directory outlives
  // the loop.
  std::filesystem::current_path(started);
}

// The replay claims 5 points for a game of 0. Checked, that is told and `verifies` is false, yet
// the start does not end; unchecked, nothing is told and `verifies` stays true.
TEST(RunStart, WithoutAPlayDirTheRunStaysWhereItStarted) {
  const testing::PlayDir dir(false);
  dir.Write("kept.txt", CutReplay("2.01", 5));
  const std::filesystem::path started = std::filesystem::current_path();
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "checked" : "not checked");
    Told told;
    const Start start = StartRun(
        {.replay_file = "kept.txt", .check_replay = check, .play_dir = std::nullopt}, told.Voice());
    EXPECT_EQ(start.ended, std::nullopt);
    EXPECT_EQ(start.verifies, !check);
    EXPECT_EQ(told.lines,
              check ? std::vector<std::string>{"tell: kept.txt: the replay does not verify: "
                                               "score 0, the replay says 5"}
                    : std::vector<std::string>{});
    EXPECT_EQ(std::filesystem::current_path(), started);
  }
}

// The shared options read in a program's table beside options of its own.
TEST(SharedOptions, ReadTheSameBesideAProgramsOwn) {
  // Own codes start at kFirstOwnOption so that they cannot be mistaken for a shared option's code
  // in the callback below.
  enum { kOwn = kFirstOwnOption };
  const std::vector<option> options = LongOptions({{"own", no_argument, nullptr, kOwn}});
  // Help wins over version though it comes later, and a fault wins over both, as --help followed
  // by --version=1 shows. Long names may be shortened while they stay unique, so --pl means
  // --play-dir. An empty directory is refused whether it follows an equals sign or stands as its
  // own argument.
  const struct {
    std::vector<std::string> arguments;
    std::string fault;
    CommandAction action;
    PlayDirRequest play_dir;
  } cases[] = {
      {{}, "", CommandAction::Play, {}},
      {{"--own", "-h"}, "", CommandAction::Help, {}},
      {{"--version", "--help"}, "", CommandAction::Help, {}},
      {{"--version", "--own"}, "", CommandAction::Version, {}},
      {{"--play-dir", "p", "--data-dir=d", "--copy-assets"},
       "",
       CommandAction::Play,
       {.play_dir = "p", .data_dir = "d", .copy_assets = true}},
      {{"--pl=p", "--co"},
       "",
       CommandAction::Play,
       {.play_dir = "p", .data_dir = "", .copy_assets = true}},
      {{"--play-dir="}, "option '--play-dir' needs a directory, not ''", CommandAction::Wrong, {}},
      {{"--data-dir", ""},
       "option '--data-dir' needs a directory, not ''",
       CommandAction::Wrong,
       {}},
      {{"--help", "--version=1"},
       "option '--version' doesn't allow an argument",
       CommandAction::Wrong,
       {}},
      {{"--own=1"}, "option '--own' doesn't allow an argument", CommandAction::Wrong, {}},
      {{"-x"}, "invalid option -- 'x'", CommandAction::Wrong, {}},
  };
  for (const auto& c : cases) {
    // The first argument is the program's name, as in argv, and is not read as an option.
    std::vector<std::string> arguments = {"program"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(::testing::PrintToString(arguments));
    SharedOptions shared;
    bool own = false;
    const std::string fault = ScanOptions(arguments, ShortOptions("").c_str(), options.data(),
                                          [&](int code, const char* value) {
                                            // TakeSharedOption gives no value for a code that is
                                            // not its own. Otherwise its text is the fault, empty
                                            // if the option was accepted, and is passed on as it
                                            // is.
                                            if (auto taken = TakeSharedOption(code, value, shared))
                                              return *taken;
                                            // Reached just for codes the shared part left alone;
                                            // the empty text returned after it means no fault, so
                                            // the scan goes on.
                                            own |= code == kOwn;
                                            return std::string();
                                          });
    EXPECT_EQ(fault, c.fault);
    // The fault is passed in as well, since the options read before it may already have asked for
    // help.
    EXPECT_EQ(AskedFor(shared, fault), c.action);
    // After a fault the directories may be half filled in, so they are compared only for a command
    // line that was read to its end.
    if (c.fault.empty()) {
      EXPECT_EQ(shared.play_dir.play_dir, c.play_dir.play_dir);
      EXPECT_EQ(shared.play_dir.data_dir, c.play_dir.data_dir);
      EXPECT_EQ(shared.play_dir.copy_assets, c.play_dir.copy_assets);
    }
  }
}

}  // namespace
}  // namespace ormen
