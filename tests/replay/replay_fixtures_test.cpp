// The kept games of tests/data/replays, recorded once by the real game
// (version 2.01) and never regenerated: each must still verify with
// ormen-headless and play back, frame for frame, to the same playfield. A
// change to anything a game depends on (the random numbers, the food, the
// tick, the walls, the keys' routes) makes them fail, as it would make every
// player's kept games play as other games. Such a change needs a new
// kReplayFormat, not new fixtures; see tests/data/README.md.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/watch.h"
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"
#include "tests/support/play_dir.h"
#include "tests/support/run_command.h"
#include "tests/support/stepping_display.h"

#ifndef ORMEN_HEADLESS_RUNNER
#error "ORMEN_HEADLESS_RUNNER (the path of ormen-headless) is set by CMakeLists.txt"
#endif

namespace ormen {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  const char* file;
  const char* report;            // the first line --verify prints
  std::uint64_t playfield_hash;  // FNV-1a 64 of the playfield at the end
};

// Recorded with version 2.01 when the fixtures were made. Never regenerate
// these numbers from the code they check: a fixture that no longer plays to
// them is a change to the players' kept games.
constexpr Fixture kFixtures[] = {
    {"latt-stages-1-to-4-wall.txt", "score 175 stage 4 frames 9365", 0x37d06037b3b1d9a0ULL},
    {"latt-sigcont-focus-frame.txt", "score 10 stage 1 frames 789", 0x30551150be006399ULL},
    {"mellan-pause-focus-self.txt", "score 115 stage 3 frames 3363", 0xc3a4183365476e36ULL},
    {"mellan-cut.txt", "score 40 stage 2 frames 1212 (cut)", 0x541c9bf62cfd1429ULL},
    {"svar-stages-1-to-3-alt-f4.txt", "score 61 stage 3 frames 1269", 0xe0bd5989da2aa748ULL},
    {"svar-self-no-points.txt", "score 0 stage 1 frames 18", 0x7ad310675f29f57dULL},
    {"extrem-stages-1-to-8-frame.txt", "score 85 stage 8 frames 951", 0x132fc7f5f01083c5ULL},
    {"extrem-esc.txt", "score 70 stage 7 frames 833", 0x8798d34fbbf9ed8eULL},
};

// tests/data/replays of the source tree, beside data/ (which ctest names).
fs::path ReplayDir() { return testing::DataDir().parent_path() / "tests" / "data" / "replays"; }

// FNV-1a, 64 bits, over the frame buffer's bytes of the playfield: its frame
// and inside, (45, 81) to (355, 381) as core/playfield.cpp draws them, row by
// row.
std::uint64_t PlayfieldHash(const Display& display) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto frame = display.FrameBuffer();
  for (int y = 81; y <= 381; ++y) {
    for (int x = 45; x <= 355; ++x) {
      hash ^= frame[static_cast<std::size_t>(y * display.Width() + x)];
      hash *= 0x100000001b3ULL;
    }
  }
  return hash;
}

TEST(ReplayFixtures, TheTableNamesEveryFileOfTheFolder) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(ReplayDir()))
    if (entry.path().extension() == ".txt") on_disk.insert(entry.path().filename());
  std::set<std::string> in_table;
  for (const Fixture& f : kFixtures) in_table.insert(f.file);
  EXPECT_EQ(on_disk, in_table) << "a fixture without its hash, or a hash without its file";
}

using Outcome = testing::CommandOutcome;

Outcome RunRunner(const std::string& arguments) {
  return testing::RunCommand(std::string(ORMEN_HEADLESS_RUNNER) + " " + arguments);
}

TEST(ReplayFixtures, EachVerifiesWithTheHeadlessRunner) {
  testing::PlayDir dir;  // the runner's current directory
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Outcome outcome = RunRunner("--verify '" + (ReplayDir() / f.file).string() + "'");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // A later version notes the replay's own before these lines.
    const std::string tail = std::string(f.report) + "\nok\n";
    EXPECT_TRUE(outcome.output.ends_with(tail)) << outcome.output;
  }
}

// As a check plays it, its waits for a key passed at once, and frame by
// frame: the same playfield either way.
TEST(ReplayFixtures, EachPlaysBackToTheRecordedPlayfield) {
  for (const Fixture& f : kFixtures) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(LoadReplayFile(ReplayDir() / f.file, replay, error)) << error;
    testing::SkippingDisplay skipping({.frame_limit = CheckFrameLimit(replay)});
    testing::SteppingDisplay stepping({.frame_limit = CheckFrameLimit(replay)});
    for (HeadlessDisplay* display :
         {static_cast<HeadlessDisplay*>(&skipping), static_cast<HeadlessDisplay*>(&stepping)}) {
      SCOPED_TRACE(std::string(f.file) + (display == &stepping ? ", frame by frame" : ""));
      PlaybackOutcome outcome;
      const ProgramResult result = PlayBackReplay(*display, replay, PlaybackMode::Check, outcome);
      EXPECT_EQ(result.message, "");
      EXPECT_FALSE(result.stopped) << "the game never ended";
      EXPECT_TRUE(PlaybackMatches(replay, outcome)) << CheckReport(replay, outcome);
      EXPECT_EQ(CheckReport(replay, outcome), std::string(f.report) + "\nok\n");
      EXPECT_EQ(PlayfieldHash(*display), f.playfield_hash);
    }
    EXPECT_EQ(skipping.Frame(), stepping.Frame());
    // Each waits at the stage banner and at its stage clears.
    EXPECT_GT(skipping.skipped, 0) << "no wait passed at once";
  }
}

}  // namespace
}  // namespace ormen
