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
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

// Each case builds the name from a time stamp given as text, so no clock is involved. Scores reach
// from 0 to 32767, the largest an int16_t holds, and difficulty 4 gives "niva" where 3 gives
// "svar" and 5 "extrem".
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

// A name passes only when it matches from its first character to its last. The copy number is
// optional, starts at 2 and has no leading zero, so "-1" and "-02" fail. A negative score puts two
// hyphens in a row: "niva--5" is score -5, and "svar--5-3" is score -5, copy 3. The date needs the
// right number of digits but may lie in the future.
TEST(ReplayFileName, OnlyTheGamesOwnNamesAreReplays) {
  for (const char* name : {"20261224-071103-latt-0.txt", "20261224-071103-mellan-125-2.txt",
                           "20261224-071103-extrem-32767-99.txt", "20261224-071103-niva--5.txt",
                           "20261224-071103-svar--5-3.txt", "20990101-000000-latt-5.txt"})
    EXPECT_TRUE(IsReplayFileName(name)) << name;
  for (const char* name :
       {"friend-1.txt", "notes.txt", "20261224-071103.txt", "20261224-071103-latt.txt",
        "20261224-071103-latt-.txt", "20261224-071103-snabb-5.txt", "20261224-07110-latt-5.txt",
        "2026122a-071103-latt-5.txt", "20261224-071103-latt-5-1.txt",
        "20261224-071103-latt-5-02.txt", "20261224-071103-latt-5-x.txt",
        "20261224-071103-latt-5.txt.bak", "20261224-071103-latt-5.TXT",
        "x20261224-071103-latt-5.txt"})
    EXPECT_FALSE(IsReplayFileName(name)) << name;
}

// `count` ordinary replays of the second `time`, scores 0, 1, ...
std::vector<StoredReplay> Ordinary(const std::string& time, int count) {
  // Only the score tells these names apart, and modified_ns keeps its default, so a test that
  // needs an order of writing must set it afterwards.
  std::vector<StoredReplay> stored;
  for (int i = 0; i < count; ++i)
    stored.push_back({time + "-latt-" + std::to_string(i) + ".txt", false});
  return stored;
}

// `count` ordinary replays one a second from `minute` ("YYYYMMDD-HHMM") on,
// scores 0, 1, ...
std::vector<StoredReplay> OneASecond(const std::string& minute, int count) {
  std::vector<StoredReplay> stored;
  for (int i = 0; i < count; ++i) {
    // Room for two digits and the terminating null. The index serves as the second, so `count` has
    // to stay within 60 for the names to be real times: "20990101-0000" with i = 5 gives
    // "20990101-000005-latt-5.txt".
    char second[4];
    std::snprintf(second, sizeof second, "%02d", i);
    stored.push_back({minute + second + "-latt-" + std::to_string(i) + ".txt", false});
  }
  return stored;
}

// Takes its own copy, so the caller's list keeps its order. Results are compared through it where
// the order of the names is not part of what is tested.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaysToRemove, KeepsTableGamesAndTheNewestTwentyOthers) {
  std::vector<StoredReplay> stored;
  for (int i = 0; i < 27; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "20260101-0000%02d-latt-%d.txt", i, i);
    // Every fifth game entered a table.
    stored.push_back({name, i % 5 == 0});
  }
  // 21 ordinary games (1-4, 6-9, ... 21-24, 26): the oldest, 1, goes.
  EXPECT_EQ(ReplaysToRemove(stored, "20260101-000026-latt-26.txt"),
            (std::vector<std::string>{"20260101-000001-latt-1.txt"}));
  // With nothing stored there is nothing to remove, even though the name just written is not in
  // the list.
  EXPECT_TRUE(ReplaysToRemove({}, "20260101-000026-latt-26.txt").empty());
}

// One folder's content and what pruning must take from it. `just_written` is a bare file name that
// also occurs in `stored`, and `removed` may be listed in any order.
struct PruneCase {
  const char* what;
  std::vector<StoredReplay> stored;
  std::string just_written;
  std::vector<std::string> removed;
};

TEST(ReplaysToRemove, PrunesOnlyTheGamesOwnAndNeverTheOneJustWritten) {
  const std::string today = "20261224-120000";
  // Both lists are taken by value and the joined one is returned, so calls can be nested to build
  // a folder from several groups.
  const auto with = [](std::vector<StoredReplay> stored, std::vector<StoredReplay> more) {
    stored.insert(stored.end(), more.begin(), more.end());
    return stored;
  };
  // A second's games of one name: the first, then "-2", "-3" ... "-21".
  std::vector<StoredReplay> one_name = {{today + "-latt-5.txt", false}};
  // With the first file this makes 21, one more than is kept. Compared as text, "-latt-5-10.txt"
  // would come first and "-latt-5.txt" last, because '-' sorts before '.', so a plain text order
  // would remove the wrong file.
  for (int copy = 2; copy <= 21; ++copy)
    one_name.push_back({today + "-latt-5-" + std::to_string(copy) + ".txt", false});
  // The number removed follows from the ordinary replays beyond 20. The third case has 20 + 5 + 1
  // = 26, so six go; the first has 23 names, but three are not the game's, so none goes.
  const PruneCase cases[] = {
      {"names of others, sorting after the game's, are neither removed nor counted",
       with(
           Ordinary(today, 20),
           {{"friend-1.txt", false}, {"zz-notes.txt", false}, {"20990101-000000-latt.txt", false}}),
       today + "-latt-19.txt",
       {}},
      {"twenty dated 2099 by a wrong clock: the new one stays, the oldest of them goes",
       with(Ordinary("20990101-000000", 20), {{today + "-latt-7.txt", false}}),
       today + "-latt-7.txt",
       {"20990101-000000-latt-0.txt"}},
      {"dated after the present by a wrong clock, the 2099 ones are the oldest: they go first",
       with(OneASecond("20990101-0000", 20),
            with(Ordinary(today, 5), {{today + "-svar-9.txt", false}})),
       today + "-svar-9.txt",
       {"20990101-000000-latt-0.txt", "20990101-000001-latt-1.txt", "20990101-000002-latt-2.txt",
        "20990101-000003-latt-3.txt", "20990101-000004-latt-4.txt", "20990101-000005-latt-5.txt"}},
      {"the one just written, with the oldest name, stays",
       with(Ordinary(today, 20), {{"20000101-000000-svar-0.txt", false}}),
       "20000101-000000-svar-0.txt",
       {today + "-latt-0.txt"}},
      {"one second's games of one name are ordered by their -N, not as text",
       one_name,
       today + "-latt-5-21.txt",
       {today + "-latt-5.txt"}},
      {"games of one second with other names: the one written first goes",
       [&] {
         std::vector<StoredReplay> stored = Ordinary(today, 21);
         // Write times fall as the index rises: score 0 gets 100 and score 20 gets 80. The file
         // with the highest score is thus the one written first, which shows that the write time
         // decides here and not the score.
         for (std::size_t i = 0; i < stored.size(); ++i)
           stored[i].modified_ns = static_cast<std::int64_t>(100 - i);
         return stored;
       }(),
       today + "-latt-0.txt",
       {today + "-latt-20.txt"}},
      {"a table game's replay is never removed nor counted",
       with(Ordinary(today, 20),
            {{"20000101-000000-svar-900.txt", true}, {"20000101-000001-svar-0.txt", false}}),
       today + "-latt-19.txt",
       {"20000101-000001-svar-0.txt"}},
  };
  for (const PruneCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sorted(ReplaysToRemove(c.stored, c.just_written)), Sorted(c.removed));
  }
}

// A small replay that survives being written and read back. Its difficulty of 2 is why the tests
// below look for "-mellan-" in the file names.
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
  HeadlessDisplay display;
  // Games 0 and 1 enter a table and 2 to 23 do not. Of those 22 ordinary ones the two oldest, 2
  // and 3, must go, which leaves scores 4 to 23. The saves may all fall within one second, where
  // the time in the name cannot order them.
  for (int game = 0; game < 24; ++game)
    KeepReplay(display, Game(static_cast<std::int16_t>(game), game < 2));
  struct stat status {};
  ASSERT_EQ(stat("replays", &status), 0);
  // The mask drops the file type bits that st_mode also holds. What is left must give the owner
  // full access and everybody else none.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("replays"))
    names.push_back(entry.path().filename());
  // Two table games and the 20 newest others; several in one second are
  // told apart by "-2", "-3" ... before ".txt".
  EXPECT_EQ(names.size(), 22u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A save goes through a temporary name, and none of those may be left once it has finished.
    EXPECT_EQ(name.find(".tmp"), std::string::npos);
    const ReplayReading reading = ReadReplay(dir.Read("replays/" + name));
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_NE(name.find("-mellan-" + std::to_string(reading.replay.score)), std::string::npos);
    EXPECT_TRUE(reading.replay.entered_table || reading.replay.score >= 4)
        << "the oldest ordinary games went";
  }
}

// Expects text with bare LF line ends: "a\n" becomes "a\r\n", while a line that already ended in
// CR LF would get a second CR.
std::string WithCrLf(const std::string& text) {
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// In a real replays/ with a clock gone wrong: 20 game replays named in 2099,
// a table game's replay with CR LF line ends (which reads as a replay, and
// must stay), a friend's file and a file of the game's name that is no
// replay. Saving a game's replay keeps it, the table game's and the others';
// of the 2099 ones the oldest goes.
TEST(KeepReplay, PrunesARealFolderKeepingWhatIsNotTheGamesOrdinaryReplays) {
  testing::PlayDir dir(false);
  fs::create_directory("replays");
  // Everything that must still be there beside the new replay: 19 of the 2099 files and the three
  // added below.
  std::vector<std::string> kept;
  for (int i = 0; i < 20; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "20990101-0000%02d-mellan-%d.txt", i, i);
    dir.Write(std::string("replays/") + name,
              WriteReplay(Game(static_cast<std::int16_t>(i), false)));
    // File 0 is left out because it is the one to go: 20 ordinary replays and the new one make 21.
    if (i > 0) kept.push_back(name);
  }
  const std::string table = "20000101-000000-mellan-500.txt";
  dir.Write("replays/" + table, WithCrLf(WriteReplay(Game(500, true))));
  const std::string no_replay = "20000101-000001-mellan-0.txt";
  // This file has a fitting name but unfitting content, and friend-1.txt the reverse. Either
  // mismatch alone must be enough to leave a file untouched and uncounted.
  dir.Write("replays/" + no_replay, "my own notes\n");
  dir.Write("replays/friend-1.txt", WriteReplay(Game(5, false)));
  kept.insert(kept.end(), {table, no_replay, "friend-1.txt"});

  HeadlessDisplay display;
  KeepReplay(display, Game(77, false));

  std::vector<std::string> names;
  std::string saved;
  for (const auto& entry : fs::directory_iterator("replays")) {
    const std::string name = entry.path().filename();
    // The new file's name begins with the time of the save, which the test cannot know, so it is
    // found by its difficulty and score. No prepared file has a score of 77.
    if (name.find("-mellan-77.txt") != std::string::npos)
      saved = name;
    else
      names.push_back(name);
  }
  EXPECT_FALSE(saved.empty()) << "the game's own replay is kept";
  EXPECT_EQ(Sorted(names), Sorted(kept));
}

// After a clock once set to 2099 is right again, each game's replay stays
// among the newest 20 and the ones named in 2099 go, the earliest first,
// one a game.
TEST(KeepReplay, ReplaysNamedInTheFutureGoBeforeTheNewGames) {
  testing::PlayDir dir(false);
  fs::create_directory("replays");
  std::vector<std::string> future;
  for (int i = 0; i < 20; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "20990101-0000%02d-mellan-%d.txt", i, i);
    dir.Write(std::string("replays/") + name,
              WriteReplay(Game(static_cast<std::int16_t>(i), false)));
    future.push_back(name);
  }
  // Each save brings the ordinary replays to 21 and removes one, so five games leave files 5 to 19
  // of the 2099 ones and all five new replays.
  constexpr int kGames = 5;
  HeadlessDisplay display;
  for (int game = 0; game < kGames; ++game)
    KeepReplay(display, Game(static_cast<std::int16_t>(100 + game), false));

  std::vector<std::string> names;
  int new_games = 0;
  for (const auto& entry : fs::directory_iterator("replays")) {
    const std::string name = entry.path().filename();
    // True only when the name begins with "2099", since the search may start at position 0 alone.
    if (name.rfind("2099", 0) == 0)
      names.push_back(name);
    else
      ++new_games;
  }
  EXPECT_EQ(new_games, kGames) << "every new game's replay is kept";
  // `future` was filled in name order, so skipping its first kGames entries skips exactly the
  // earliest ones.
  EXPECT_EQ(Sorted(names), std::vector<std::string>(future.begin() + kGames, future.end()));
}

// A process id no process can have: one above the kernel's largest.
long PidThatNeverRuns() {
  long largest = 0;
  // The limit is a kernel setting that can differ between machines, so it is read when the test
  // runs.
  std::ifstream("/proc/sys/kernel/pid_max") >> largest;
  return largest + 1;
}

TEST(KeepReplay, AStartRemovesTheLeftoversOfKilledSavesAndKeepsThoseOfRunningOnes) {
  testing::PlayDir dir;
  const std::string dead = ".20260101-000000-latt-0.txt.tmp-" + std::to_string(PidThatNeverRuns());
  // RunProgram runs inside the test's own process, so this id surely belongs to a running one. The
  // number after ".tmp-" is all that separates a save still in progress from one that was killed.
  const std::string alive = ".20260101-000001-latt-5.txt.tmp-" + std::to_string(getpid());
  fs::create_directory("replays");
  dir.Write("replays/" + dead, "half a replay");
  dir.Write("replays/" + alive, "a replay being saved");
  HeadlessDisplay display({.frame_limit = 5});  // no game
  RunProgram(display);
  EXPECT_FALSE(dir.Exists("replays/" + dead));
  EXPECT_TRUE(dir.Exists("replays/" + alive));

  // A start without replays/ leaves it unmade.
  testing::PlayDir fresh;
  HeadlessDisplay again({.frame_limit = 5});
  RunProgram(again);
  // Clearing leftovers must cope with a missing folder and not create it, since only a saved
  // replay needs one.
  EXPECT_FALSE(fresh.Exists("replays"));
}

}  // namespace
}  // namespace ormen
