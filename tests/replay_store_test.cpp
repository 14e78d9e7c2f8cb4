// Where replays are kept: their names, the new file beside the old ones
// (never over one), and which are pruned: every replay of a game that entered
// a highscore table stays, and the newest 20 others.
#include "replay/replay_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/recording.h"
#include "platform/headless_display.h"
#include "replay/replay_format.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

// The stamp is taken as given and the difficulty becomes a word, so 2 with score 125 yields
// "-mellan-125.txt". Level 4 is the one written "niva", and 32767 is the largest score an int16_t
// holds.
TEST(ReplayFileName, TimeDifficultyAndScore) {
  struct Case {
    std::int16_t difficulty;
    std::int16_t score;
    const char* name;
  };
  for (const Case& c :
       {Case{1, 0, "20261224-071103-latt-0.txt"}, Case{2, 125, "20261224-071103-mellan-125.txt"},
        Case{3, 5, "20261224-071103-svar-5.txt"},
        Case{5, 32767, "20261224-071103-extrem-32767.txt"},
        Case{4, 10, "20261224-071103-niva-10.txt"}})
    EXPECT_EQ(ReplayFileName("20261224-071103", c.difficulty, c.score), c.name);
}

TEST(ReplaysToRemove, KeepsTableGamesAndTheNewestTwentyOthers) {
  std::vector<StoredReplay> stored;
  for (int i = 0; i < 27; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "20260101-0000%02d-latt-%d.txt", i, i);
    // Every fifth game entered a table.
    stored.push_back({name, i % 5 == 0, 0});
  }
  std::vector<std::string> removed = ReplaysToRemove(stored);
  std::sort(removed.begin(), removed.end());
  // 21 ordinary games (1-4, 6-9, ... 21-24, 26): the oldest, 1, goes.
  EXPECT_EQ(removed, (std::vector<std::string>{"20260101-000001-latt-1.txt"}));
  EXPECT_TRUE(ReplaysToRemove({}).empty());
  // Games of one second: the one written first is the older.
  std::vector<StoredReplay> same_second;
  for (int i = 0; i < 21; ++i)
    same_second.push_back({"20260101-000000-latt-" + std::to_string(100 - i) + ".txt", false, i});
  EXPECT_EQ(ReplaysToRemove(same_second),
            (std::vector<std::string>{"20260101-000000-latt-100.txt"}));
}

// A replay without events, enough to be written and read back. Difficulty 2 is what puts "mellan"
// in the file names the tests below look for.
Replay Game(std::int16_t score, bool table) {
  Replay replay;
  replay.version = "2.01";
  replay.difficulty = 2;
  replay.entered_table = table;
  replay.score = score;
  replay.stage = 1;
  replay.frames = 10;
  return replay;
}

TEST(KeepReplay, SavesInAPrivateFolderAndPrunes) {
  testing::PlayDir dir(false);
  // Scores 0 and 1 are table games, leaving 22 ordinary ones, 2 to 23. The limit of 20 drops 2 and
  // 3, so the lowest ordinary score left is 4. Saves this quick can share a second, so the order
  // then rests on the file times.
  for (int game = 0; game < 24; ++game) KeepReplay(Game(static_cast<std::int16_t>(game), game < 2));
  struct stat status {};
  ASSERT_EQ(stat("replays", &status), 0);
  // The mask drops the file type bits from st_mode; what remains must give the owner full access
  // and nobody else any.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("replays"))
    names.push_back(entry.path().filename());
  // Two table games and the 20 newest others; several in one second are
  // told apart by "-2", "-3" ... before ".txt".
  EXPECT_EQ(names.size(), 22u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A save goes through a temporary file, and none may be left once it is done.
    EXPECT_EQ(name.find(".tmp"), std::string::npos);
    const ReplayReading reading = ReadReplay(dir.Read("replays/" + name));
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_NE(name.find("-mellan-" + std::to_string(reading.replay.score)), std::string::npos);
    EXPECT_TRUE(reading.replay.entered_table || reading.replay.score >= 4)
        << "the oldest ordinary games went";
  }
}

// A process id no process can have: one above the kernel's largest.
long PidThatNeverRuns() {
  long largest = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  return largest + 1;
}

TEST(KeepReplay, AStartRemovesTheLeftoversOfKilledSavesAndKeepsThoseOfRunningOnes) {
  testing::PlayDir dir;
  // The number after ".tmp-" is the id of the saving process, which is how a start tells a dead
  // save from a running one. Neither name fits the replay pattern, so ordinary pruning would not
  // reach them.
  const std::string dead = ".20260101-000000-latt-0.txt.tmp-" + std::to_string(PidThatNeverRuns());
  // The test's own process is certainly running, so its id stands for a save still under way.
  const std::string alive = ".20260101-000001-latt-5.txt.tmp-" + std::to_string(getpid());
  fs::create_directory("replays");
  dir.Write("replays/" + dead, "half a replay");
  dir.Write("replays/" + alive, "a replay being saved");
  HeadlessDisplay display({.frame_limit = 5});  // no game
  // No game is played and so no replay is saved; the removal has to come from the program's start
  // itself.
  RunProgram(display);
  EXPECT_FALSE(dir.Exists("replays/" + dead));
  EXPECT_TRUE(dir.Exists("replays/" + alive));

  // A start without replays/ leaves it unmade.
  testing::PlayDir fresh;
  HeadlessDisplay again({.frame_limit = 5});
  RunProgram(again);
  EXPECT_FALSE(fresh.Exists("replays"));
}

}  // namespace
}  // namespace ormen
