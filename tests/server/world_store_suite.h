// What every WorldStore does, whatever keeps it: a suite of tests for a
// store made fresh and empty by a factory. Each store's test file includes
// this and instantiates it:
//
//   INSTANTIATE_TEST_SUITE_P(Sqlite, WorldStoreSuite,
//                            ::testing::Values(StoreMaker{"Sqlite", MakeSqliteStore}),
//                            StoreMakerName);
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/machine/text.h"
#include "records/name_entry.h"
#include "server/world_store.h"
#include "tests/support/play_dir.h"
#include "tests/support/records_fixture.h"

namespace ormen::world::testing {

// Makes a fresh, empty store; `scratch` is an empty folder of the test's
// own, removed after it, for the store's files if it has any. Each call
// gives a store of its own.
using StoreFactory =
    std::function<std::unique_ptr<WorldStore>(const std::filesystem::path& scratch)>;

// One kind of store under test: `fresh` makes it and `label` names it in test names and failure
// messages. A test file passes one of these for each store it wants the suite run on.
struct StoreMaker {
  std::string label;
  StoreFactory fresh;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so a failing
// test shows the label instead of the struct's raw bytes.
inline void PrintTo(const StoreMaker& maker, std::ostream* out) { *out << maker.label; }

// The result becomes the last part of the test's name, so a label must hold only letters, digits
// and underscores, and differ from the others in the same instantiation.
inline std::string StoreMakerName(const ::testing::TestParamInfo<StoreMaker>& info) {
  return info.param.label;
}

// The game hash of game `n`: 64 lower-case hex digits.
inline std::string HashOf(const std::string& n) {
  static const char kHex[] = "0123456789abcdef";
  std::string hash;
  // The characters of `n` are folded into a 64-bit state which then seeds a generator of digits.
  // The arithmetic is unsigned and wraps, so a given `n` gives the same hash on each run and
  // platform.
  std::uint64_t state = 1469598103934665603ull;
  // Without the cast, a byte above 127 would be sign-extended where char is signed, and would give
  // another hash there.
  for (char c : n) state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  for (int i = 0; i < 64; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // One digit a step, from bits 59 to 62 of the state; the mask drops bit 63 so that the index
    // stays within 0 to 15.
    hash += kHex[(state >> 59) & 15];
  }
  return hash;
}

// A verified game as the server hands it over: `key` tells it apart.
inline NewEntry GameOf(const std::string& key, std::int16_t difficulty, std::int16_t score,
                       const std::string& name = "") {
  NewEntry entry;
  entry.difficulty = difficulty;
  // An empty name means "use the key", so a test that wants a game with an empty name must set it
  // afterwards.
  entry.name = name.empty() ? key : name;
  entry.score = score;
  // Derived from the score, so that a mixed-up row shows in more than one field. A score of 120
  // gives stage 1, 1060 frames and "sv"; a score of 5 gives stage 6, 715 frames and "en".
  entry.stage = static_cast<std::int16_t>(1 + score % 10);
  entry.frames = 700 + score * 3;
  entry.language = score % 2 == 0 ? "sv" : "en";
  // The hash comes from the key alone: two games of one key are the same game to the store, even
  // with other names, scores or difficulties.
  entry.game_hash = HashOf(key);
  // The text holds the difficulty and the key but neither name nor score, so a test can rebuild
  // the expected replay from those two.
  entry.replay = "ormen replay 2\ndifficulty " + std::to_string(difficulty) + "\nkey " + key + "\n";
  return entry;
}

// Compares the fields that the sender decides. The id, date and hidden mark are left to the
// caller, and the replay is read separately through ReplayOf.
inline void ExpectKeptAs(const Entry& kept, const NewEntry& sent) {
  EXPECT_EQ(kept.difficulty, sent.difficulty);
  EXPECT_EQ(kept.name, sent.name);
  EXPECT_EQ(kept.score, sent.score);
  EXPECT_EQ(kept.stage, sent.stage);
  EXPECT_EQ(kept.frames, sent.frames);
  EXPECT_EQ(kept.language, sent.language);
}

// Compares the store's own fields too, id, date and hidden mark, so an entry read before it was
// hidden is not the same as one read after.
inline bool SameEntry(const Entry& a, const Entry& b) {
  return a.id == b.id && a.difficulty == b.difficulty && a.name == b.name && a.score == b.score &&
         a.stage == b.stage && a.frames == b.frames && a.language == b.language &&
         a.date == b.date && a.hidden == b.hidden;
}

inline std::vector<std::string> NamesOf(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  return names;
}

// Starts `count` threads at once on `body(thread)` and waits for them all.
inline void AllAtOnce(int count, const std::function<void(int)>& body) {
  // A starting gate: each thread counts itself in, then spins until the count reaches 0, so no
  // body begins before the last thread is running. That makes the calls overlap as far as the
  // machine allows.
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    // `t` is captured by value because the loop goes on changing it. The gate and `body` are
    // captured by reference, which holds only because the joins below come before they go out of
    // scope.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// The fixture gives each test an empty store made by the parameter's factory. Tests that need
// several stores call Fresh again, and the helpers check a call's status so that the tests can
// deal with its result.
class WorldStoreSuite : public ::testing::TestWithParam<StoreMaker> {
 protected:
  void SetUp() override {
    store = Fresh();
    // A fatal failure in SetUp makes gtest skip the test's body, so the tests can use `store`
    // without checking it for null.
    ASSERT_NE(store, nullptr);
  }
  // Another fresh store, in a folder of its own.
  std::unique_ptr<WorldStore> Fresh() {
    // The counter gives store1, store2 and so on, so two stores made in one test don't share
    // files.
    const std::filesystem::path scratch = dir.path() / ("store" + std::to_string(++stores));
    std::filesystem::create_directory(scratch);
    return GetParam().fresh(scratch);
  }
  std::vector<Entry> TableOf(WorldStore& of, std::int16_t difficulty, int limit = 100,
                             int offset = 0) {
    // Starts as a failure, so a store that returns rows without setting the status fails the check
    // below.
    StoreStatus status = StoreStatus::kUnavailable;
    std::vector<Entry> entries = of.Table(difficulty, limit, offset, status);
    EXPECT_EQ(status, StoreStatus::kOk);
    return entries;
  }
  // For games that must be new: a game already kept fails the `created` check. The checks are
  // EXPECT because gtest's ASSERT can't be used in a function that returns a value; the test goes
  // on after a failure.
  Entry Added(const NewEntry& entry) {
    const AddResult result = store->Add(entry);
    EXPECT_EQ(result.status, StoreStatus::kOk);
    EXPECT_TRUE(result.created) << entry.name;
    return result.entry;
  }

  // Declared before `store`, and members are destroyed in reverse order, so the store is gone
  // before its folder is.
  ormen::testing::PlayDir dir{false};
  int stores = 0;
  std::unique_ptr<WorldStore> store;
};

TEST_P(WorldStoreSuite, AnAddedGameIsKeptWithItsReplayAndTheDateInUtc) {
  const NewEntry sent = GameOf("first", 2, 120, "Kalle");
  // The two clock readings bracket the Add, and the stored date is checked against them further
  // down.
  const std::time_t before = std::time(nullptr);
  const AddResult result = store->Add(sent);
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(result.status, StoreStatus::kOk);
  EXPECT_TRUE(result.created);
  EXPECT_GT(result.entry.id, 0);
  EXPECT_EQ(result.rank, 1);
  EXPECT_FALSE(result.entry.hidden);
  ExpectKeptAs(result.entry, sent);

  // "2027-01-03T02:53:00Z", the time of the Add in UTC.
  const std::string& date = result.entry.date;
  // Fatal, because the loop below indexes a 20-character pattern by position in the date.
  ASSERT_EQ(date.size(), 20u) << date;
  for (std::size_t i = 0; i < date.size(); ++i) {
    // A 'd' in the pattern stands for a digit; any other character must be in the date exactly as
    // it is here.
    const char shape = std::string_view("dddd-dd-ddTdd:dd:ddZ")[i];
    if (shape == 'd') {
      EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
    } else {
      EXPECT_EQ(date[i], shape) << date;
    }
  }
  const auto part = [&](std::size_t from, std::size_t size) {
    return std::stoi(date.substr(from, size));
  };
  std::tm utc{};
  // tm counts years from 1900 and months from 0: 2027-01-03 becomes year 127, month 0, day 3.
  utc.tm_year = part(0, 4) - 1900;
  utc.tm_mon = part(5, 2) - 1;
  utc.tm_mday = part(8, 2);
  utc.tm_hour = part(11, 2);
  utc.tm_min = part(14, 2);
  utc.tm_sec = part(17, 2);
  // timegm reads the fields as UTC. mktime would read them as local time and shift the result on a
  // machine in another zone.
  const std::time_t kept = timegm(&utc);
  // One second of slack at either end, as the date holds whole seconds and need not come from the
  // clock read here.
  EXPECT_GE(kept, before - 1);
  EXPECT_LE(kept, after + 1);

  const std::optional<Entry> found = store->Find(result.entry.id);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(SameEntry(*found, result.entry));
  EXPECT_EQ(store->ReplayOf(result.entry.id), sent.replay);
  EXPECT_EQ(store->RankOf(*found), 1);
  // The store holds a single game, so the next id belongs to nothing. An unknown id must give an
  // empty optional, both for the entry and for the replay.
  EXPECT_FALSE(store->Find(result.entry.id + 1).has_value());
  EXPECT_FALSE(store->ReplayOf(result.entry.id + 1).has_value());
  EXPECT_FALSE(store->Find(0).has_value());
}

TEST_P(WorldStoreSuite, TheSameGameAgainIsTheFirstEntry) {
  const Entry first = Added(GameOf("better", 2, 300));
  const Entry game = Added(GameOf("game", 2, 100, "Först"));
  // The same game_hash, whatever else it comes with: only the first counts.
  NewEntry again = GameOf("game", 2, 100, "Sedan");
  // With 900 the game would pass "better" at 300 and rank first; the rank of 2 below shows that
  // the resent score was ignored.
  again.score = 900;
  again.replay += "names Sedan\n";
  const AddResult result = store->Add(again);
  ASSERT_EQ(result.status, StoreStatus::kOk);
  EXPECT_FALSE(result.created);
  EXPECT_TRUE(SameEntry(result.entry, game));
  EXPECT_EQ(result.rank, 2);
  EXPECT_EQ(NamesOf(TableOf(*store, 2)), (std::vector<std::string>{first.name, "Först"}));
  EXPECT_EQ(store->ReplayOf(game.id), GameOf("game", 2, 100).replay);
  // Once more after it was hidden: still the first, now with no rank.
  ASSERT_TRUE(store->SetHidden(game.id, true));
  const AddResult hidden = store->Add(again);
  EXPECT_FALSE(hidden.created);
  EXPECT_EQ(hidden.entry.id, game.id);
  EXPECT_TRUE(hidden.entry.hidden);
  // Rank 0 means "in no table". Ranks of listed entries start at 1.
  EXPECT_EQ(hidden.rank, 0);
}

TEST_P(WorldStoreSuite, RacingAddsOfOneGameKeepItOnce) {
  constexpr int kCallers = 32;
  std::vector<AddResult> results(kCallers);
  AllAtOnce(kCallers, [&](int t) {
    // Each thread writes only its own element of a vector sized beforehand, so the results need no
    // lock.
    results[static_cast<std::size_t>(t)] =
        store->Add(GameOf("raced", 3, 50, "Caller" + std::string(1, static_cast<char>('a' + t))));
  });
  int created = 0;
  for (const AddResult& result : results) {
    ASSERT_EQ(result.status, StoreStatus::kOk);
    // Adds 1 for the caller whose Add made the entry. The sum must be 1, and the callers that lost
    // must get the winner's id and name back, not their own.
    created += result.created;
    EXPECT_EQ(result.entry.id, results[0].entry.id);
    EXPECT_EQ(result.entry.name, results[0].entry.name);
    EXPECT_EQ(result.rank, 1);
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(TableOf(*store, 3).size(), 1u);
}

// The tables rank as the game's own table does: each game's score goes
// through InsertHighscore on a table with room for all of them, in the
// order the store keeps them; the store's table and every rank (at the Add
// and after all) must be the game's places.
TEST_P(WorldStoreSuite, TheTablesRankAsTheGamesTable) {
  // Ten scores at most, because the comparison uses places 1 to 10 of the game's table and slot 11
  // holds the incoming game.
  const struct {
    const char* label;
    std::vector<std::int16_t> scores;  // in the order kept, at most 10
  } cases[] = {
      {"rising", {10, 20, 30, 40}},
      {"falling", {40, 30, 20, 10}},
      {"all equal: the first kept first", {50, 50, 50, 50, 50}},
      {"equal scores among others", {30, 10, 30, 20, 10, 40, 30, 20}},
      {"zero scores", {0, 5, 0, 0, 5}},
      {"the largest score", {32767, 1, 32767, 0}},
      {"ten", {7, 3, 9, 3, 7, 1, 9, 9, 2, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::unique_ptr<WorldStore> fresh = Fresh();
    ASSERT_NE(fresh, nullptr);
    ormen::testing::RecordsScene scene;
    HighscoreTable& table = scene.game.highscores;
    for (HighscoreRecord& record : table) {
      // Blank rows get the lowest possible score, so that a real game with 0 points still ranks
      // above them.
      record = {ormen::testing::TableName(""), std::numeric_limits<std::int16_t>::min()};
    }
    // Finds a game by its unique name, E1, E2 and so on, and gives its place, or 0 when it isn't
    // in places 1 to 10.
    const auto place_of = [&](const std::string& name) {
      for (std::size_t slot = 1; slot <= 10; ++slot) {
        if (table[slot].name == ormen::testing::TableName(name)) return static_cast<int>(slot);
      }
      return 0;
    };
    std::vector<Entry> kept;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      const std::string name = "E" + std::to_string(i + 1);
      // The new game goes into slot 11 first, and InsertHighscore then moves it to its place. The
      // order matters: the store's rank is compared with the table as it stands after this
      // insertion.
      table[11] = {ormen::testing::TableName(name), c.scores[i]};
      InsertHighscore(scene.game);
      // Games of another Difficulty between them change nothing of it.
      ASSERT_EQ(fresh->Add(GameOf(name + "other", 1, static_cast<std::int16_t>(i * 7 % 5))).status,
                StoreStatus::kOk);
      const AddResult result = fresh->Add(GameOf(name, 2, c.scores[i], name));
      ASSERT_EQ(result.status, StoreStatus::kOk);
      // With 30, 10, 30 the third game ties with the first and goes below it, so both sides must
      // say 2.
      EXPECT_EQ(result.rank, place_of(name)) << name;
      kept.push_back(result.entry);
    }
    std::vector<std::string> expected;
    for (std::size_t slot = 1; slot <= c.scores.size(); ++slot) {
      std::string name = ToUtf8(table[slot].name);
      // Table names are padded with blanks, while the store's names are not; the padding must go
      // before the two can be compared.
      name.erase(name.find_last_not_of(' ') + 1);
      expected.push_back(name);
    }
    EXPECT_EQ(NamesOf(TableOf(*fresh, 2)), expected);
    // Ranks are asked again because later games push earlier ones down: in "rising", E1 ranks 1
    // when added and 4 at the end.
    for (const Entry& entry : kept) EXPECT_EQ(fresh->RankOf(entry), place_of(entry.name));
  }
}

TEST_P(WorldStoreSuite, PagesCutTheTableInOrder) {
  for (int i = 0; i < 25; ++i)
    Added(GameOf("p" + std::to_string(i), 5, static_cast<std::int16_t>(i * 37 % 11)));
  // The scores take only 11 values over 25 games, so this table has many ties, and the pages below
  // cut through them.
  const std::vector<Entry> whole = TableOf(*store, 5);
  ASSERT_EQ(whole.size(), 25u);
  for (std::size_t i = 1; i < whole.size(); ++i) {
    // The order is total: higher score first, and among equal scores the lower id. Without the
    // second rule, a tied entry could turn up on two pages or on none.
    EXPECT_TRUE(whole[i - 1].score > whole[i].score ||
                (whole[i - 1].score == whole[i].score && whole[i - 1].id < whole[i].id));
  }
  // `from` and `count` are the slice expected of the whole table. A limit of 0 and an offset at or
  // past the end are valid requests: they give no rows but still kOk, which TableOf checks.
  const struct {
    int limit, offset;
    std::size_t from, count;
  } pages[] = {
      {10, 0, 0, 10}, {10, 10, 10, 10}, {10, 20, 20, 5}, {10, 25, 0, 0},
      {1, 24, 24, 1}, {100, 3, 3, 22},  {0, 0, 0, 0},    {5, 1000, 0, 0},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(std::to_string(page.limit) + " from " + std::to_string(page.offset));
    const std::vector<Entry> got = TableOf(*store, 5, page.limit, page.offset);
    ASSERT_EQ(got.size(), page.count);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(SameEntry(got[i], whole[page.from + i]));
    }
  }
  EXPECT_TRUE(TableOf(*store, 1).empty());
}

// Pages far down a long table, some of it hidden, are the same slices of
// it as near the top.
TEST_P(WorldStoreSuite, PagesDeepInALongTableAreItsSlices) {
  constexpr int kCallers = 32;
  constexpr int kEach = 50;
  std::vector<std::vector<Entry>> kept(kCallers);
  // The threads interleave, so which of two tied games gets the lower id differs from run to run.
  // The pages are therefore compared with the whole table as read back, not with a fixed list.
  AllAtOnce(kCallers, [&](int t) {
    for (int i = 0; i < kEach; ++i) {
      const AddResult result =
          store->Add(GameOf("d" + std::to_string(t) + "-" + std::to_string(i), 2,
                            static_cast<std::int16_t>((t * 13 + i * 29) % 40)));
      kept[static_cast<std::size_t>(t)].push_back(result.entry);
    }
  });
  // Hides one game of callers 0, 3, 6 up to 30.
  for (int t = 0; t < kCallers; t += 3) ASSERT_TRUE(store->SetHidden(kept[t][7].id, true));
  const std::vector<Entry> whole = TableOf(*store, 2, 100000);
  // That is 11 hidden, (32 + 2) / 3 rounded down, so 1600 - 11 = 1589 entries remain listed.
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kCallers * kEach - (kCallers + 2) / 3));
  const int size = static_cast<int>(whole.size());
  for (const int offset :
       {0, 990, 999, 1000, 1001, 1234, 1480, size - 100, size - 1, size, size + 5}) {
    SCOPED_TRACE(offset);
    const std::vector<Entry> page = TableOf(*store, 2, 100, offset);
    // Clamped to the table's size, so the subtraction below can't wrap. Offset 1588 leaves a page
    // of one entry; 1589 and 1594 leave an empty one.
    const std::size_t from = std::min(whole.size(), static_cast<std::size_t>(offset));
    const std::size_t count = std::min<std::size_t>(100, whole.size() - from);
    ASSERT_EQ(page.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(SameEntry(page[i], whole[from + i])) << i;
  }
}

TEST_P(WorldStoreSuite, HiddenEntriesLeaveTheTablesAndRanks) {
  std::vector<Entry> kept;
  for (int i = 0; i < 5; ++i)
    kept.push_back(
        Added(GameOf("h" + std::to_string(i), 3, static_cast<std::int16_t>(100 - i * 10))));
  const std::vector<std::string> all = NamesOf(TableOf(*store, 3));

  ASSERT_TRUE(store->SetHidden(kept[1].id, true));
  EXPECT_EQ(NamesOf(TableOf(*store, 3)), (std::vector<std::string>{"h0", "h2", "h3", "h4"}));
  // `kept[1]` was copied before the hiding and still says it is shown, so RankOf must go by what
  // the store holds now, not by the entry it is handed.
  EXPECT_EQ(store->RankOf(kept[1]), 0);
  EXPECT_EQ(store->RankOf(kept[2]), 2);
  EXPECT_EQ(store->RankOf(kept[4]), 4);
  // Hiding removes a game only from tables and ranks; by its id the entry and its replay can still
  // be read.
  const std::optional<Entry> hidden = store->Find(kept[1].id);
  ASSERT_TRUE(hidden.has_value());
  EXPECT_TRUE(hidden->hidden);
  EXPECT_EQ(store->ReplayOf(kept[1].id), GameOf("h1", 3, 90).replay);
  // Hiding twice changes nothing more; a new game below it ranks without it.
  EXPECT_TRUE(store->SetHidden(kept[1].id, true));
  const AddResult later = store->Add(GameOf("later", 3, 90));
  // It ties at 90 with the hidden h1, which doesn't count, so only h0 is above it.
  EXPECT_EQ(later.rank, 2);

  ASSERT_TRUE(store->SetHidden(kept[1].id, false));
  // Shown again, h1 takes its old place: its id is lower than that of "later", so it wins the tie
  // and moves "later" to 3.
  EXPECT_EQ(store->RankOf(kept[1]), 2);
  EXPECT_EQ(store->RankOf(later.entry), 3);
  EXPECT_EQ(NamesOf(TableOf(*store, 3)),
            (std::vector<std::string>{"h0", "h1", "later", "h2", "h3", "h4"}));
  EXPECT_FALSE(store->Find(kept[1].id)->hidden);

  // SetHidden gives false only for an id that isn't there; setting a mark that is already set gave
  // true above. The 1000 takes the id well past "later", which was added after the last of `kept`.
  EXPECT_FALSE(store->SetHidden(kept.back().id + 1000, true));
  EXPECT_FALSE(store->SetHidden(0, false));
}

TEST_P(WorldStoreSuite, ATablesVersionChangesWithItsEntries) {
  std::optional<std::int64_t> version = store->TableVersion(2);
  // A table without entries has a version too.
  ASSERT_TRUE(version.has_value());
  // Each call compares with the version seen last and then makes the new one the base for the
  // next. Only a difference is required, not a larger number.
  const auto changed = [&](const char* what) {
    const std::optional<std::int64_t> now = store->TableVersion(2);
    ASSERT_TRUE(now.has_value()) << what;
    EXPECT_NE(*now, *version) << what;
    version = now;
  };
  const Entry entry = Added(GameOf("v1", 2, 10));
  changed("added");
  Added(GameOf("v2", 2, 5));
  changed("added again");
  ASSERT_TRUE(store->SetHidden(entry.id, true));
  changed("hidden");
  ASSERT_TRUE(store->SetHidden(entry.id, false));
  changed("shown");
  // Read again without a change: the same.
  EXPECT_EQ(store->TableVersion(2), version);
  EXPECT_TRUE(store->TableVersion(5).has_value());
}

TEST_P(WorldStoreSuite, ForEachVisitsEveryEntryInIdOrderWithItsReplay) {
  // A std::map keeps its keys sorted, so walking it at the end gives the ids in the order ForEach
  // must follow.
  std::map<std::int64_t, std::string> replays;
  for (int i = 0; i < 150; ++i) {
    const NewEntry game = GameOf("f" + std::to_string(i), static_cast<std::int16_t>(1 + i % 3),
                                 static_cast<std::int16_t>(i % 17));
    replays[Added(game).id] = game.replay;
  }
  // One hidden entry, the one with the lowest id, shows that ForEach visits hidden entries too and
  // reports them as hidden.
  ASSERT_TRUE(store->SetHidden(replays.begin()->first, true));
  std::vector<std::int64_t> visited;
  EXPECT_TRUE(store->ForEach([&](const Entry& entry, const std::string& replay) {
    visited.push_back(entry.id);
    EXPECT_EQ(replay, replays[entry.id]) << entry.id;
    EXPECT_EQ(entry.hidden, entry.id == replays.begin()->first);
  }));
  std::vector<std::int64_t> ids;
  for (const auto& [id, replay] : replays) ids.push_back(id);
  EXPECT_EQ(visited, ids);
}

// What comes in is kept as text, byte for byte: never read as markup or SQL.
TEST_P(WorldStoreSuite, NamesAndReplaysAreKeptExactly) {
  const std::vector<std::string> names = {
      "<script>alert(1)</script>",
      "Robert'); DROP TABLE entries;--",
      "' OR '1'='1",
      "\x01\x1b[31m\t\r\n\x7f",
      "Åsa Ärlig Östen",
      "%s%n%d \\ \" ' `",
      "&amp; &lt;b&gt;",
      "",
      " ",
      "öööööööööööööööö",
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    NewEntry game = GameOf("n" + std::to_string(i), 1, static_cast<std::int16_t>(i), names[i]);
    game.name = names[i];  // "" too
    // The length is given because the text has a zero byte in it: without it the string would end
    // after "bytes ". The 14 covers the 13 characters written and the literal's closing zero.
    game.replay = std::string("bytes \0 \xff\xfe \r\n", 14) + names[i] + "\n";
    const Entry kept = Added(game);
    EXPECT_EQ(kept.name, names[i]);
    const std::optional<Entry> found = store->Find(kept.id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, names[i]);
    EXPECT_EQ(store->ReplayOf(kept.id), game.replay);
  }
  std::multiset<std::string> listed;
  for (const Entry& entry : TableOf(*store, 1)) listed.insert(entry.name);
  // Compared without regard to order, since the table lists these by score, the reverse of the
  // order they are sent in.
  EXPECT_EQ(listed, std::multiset<std::string>(names.begin(), names.end()));
}

TEST_P(WorldStoreSuite, ManyConcurrentAddsAreAllKeptOnce) {
  constexpr int kCallers = 64;
  constexpr int kEach = 16;
  constexpr int kShared = 4;  // games every caller sends too
  std::vector<std::vector<AddResult>> results(kCallers);
  AllAtOnce(kCallers, [&](int t) {
    for (int i = 0; i < kEach + kShared; ++i) {
      // The first 16 keys are the caller's own; the last 4, shared0 to shared3, are sent by each
      // of the 64 callers, with varying difficulties and scores. The hash follows the key, so
      // whichever arrives first is kept.
      const std::string key = i < kEach ? "c" + std::to_string(t) + "-" + std::to_string(i)
                                        : "shared" + std::to_string(i - kEach);
      results[static_cast<std::size_t>(t)].push_back(
          store->Add(GameOf(key, static_cast<std::int16_t>(1 + (t + i) % 3),
                            static_cast<std::int16_t>((t * 31 + i * 7) % 200))));
    }
  });
  std::map<std::string, std::set<std::int64_t>> ids_by_name;
  std::map<std::string, int> created_by_name;
  for (const auto& caller : results) {
    for (const AddResult& result : caller) {
      ASSERT_EQ(result.status, StoreStatus::kOk);
      // GameOf uses the key as the name here, so grouping by name groups the answers by game. A
      // game with two ids would mean it was stored twice.
      ids_by_name[result.entry.name].insert(result.entry.id);
      created_by_name[result.entry.name] += result.created;
    }
  }
  // 64 * 16 + 4 = 1028 different games, out of 1280 sent.
  EXPECT_EQ(ids_by_name.size(), static_cast<std::size_t>(kCallers * kEach + kShared));
  for (const auto& [name, ids] : ids_by_name) {
    EXPECT_EQ(ids.size(), 1u) << name;
    EXPECT_EQ(created_by_name[name], 1) << name;
  }
  std::set<std::int64_t> visited;
  store->ForEach([&](const Entry& entry, const std::string&) {
    // insert gives false in `second` for an id already visited, so this catches an entry that
    // ForEach hands over twice.
    EXPECT_TRUE(visited.insert(entry.id).second);
    EXPECT_EQ(ids_by_name[entry.name], std::set<std::int64_t>{entry.id});
  });
  EXPECT_EQ(visited.size(), ids_by_name.size());
  std::size_t listed = 0;
  for (std::int16_t difficulty : {1, 2, 3}) {
    const std::vector<Entry> table = TableOf(*store, difficulty, 100000);
    listed += table.size();
    // Every 97th row is sampled, as RankOf is one more call for each. Nothing is hidden, so row 0
    // ranks 1 and row 97 ranks 98.
    for (std::size_t i = 0; i < table.size(); i += 97) {
      EXPECT_EQ(store->RankOf(table[i]), static_cast<std::int64_t>(i + 1));
    }
  }
  // The three tables together must hold as many rows as ForEach visited: each game in one table,
  // whatever difficulty its other senders gave.
  EXPECT_EQ(listed, visited.size());
}

}  // namespace ormen::world::testing
