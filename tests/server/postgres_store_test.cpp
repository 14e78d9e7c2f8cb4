// The PostgreSQL store against a real PostgreSQL 15 server (a cluster of
// the test program's own, tests/server/postgres_cluster.h): what every
// store does (keeping a game once, the game's ranking, paging, hidden
// entries, change counts, exact names and replays, many callers at once),
// and what only a shared database asks: two servers on it at once, the
// schema brought up by two at once, a newer schema left alone, and the
// database going away under Adds and coming back.
#include "server/postgres_store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/world_store.h"
#include "tests/server/postgres_cluster.h"

namespace ormen::world {
namespace {

using ormen::world::testing::PostgresCluster;
using namespace std::string_literals;

// The versions of the schema a database is brought through, as the SQLite
// store numbers them.
constexpr const char* kVersionsApplied = "1,2";
constexpr const char* kVersionsQuery =
    "SELECT string_agg(version::text, ',' ORDER BY version) FROM schema_version";

// A fresh, empty store in a new database of the cluster, and what opened it.
struct FreshStore {
  std::string url;
  std::unique_ptr<WorldStore> store;
  std::string error;
};

FreshStore OpenFreshPostgresStore() {
  FreshStore fresh;
  PostgresCluster& cluster = PostgresCluster::Shared();
  fresh.url = cluster.NewDatabase();
  if (fresh.url.empty()) {
    fresh.error = cluster.Error();
    return fresh;
  }
  fresh.store = OpenPostgresStore(fresh.url, fresh.error);
  return fresh;
}

// A game's hash: 64 lower-case hex digits, one for each `seed`.
std::string HashOf(int seed) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016x", static_cast<unsigned>(seed));
  return std::string(48, 'a') + hex;
}

NewEntry MakeEntry(int seed, std::int16_t difficulty = 2, std::int16_t score = 100,
                   std::string name = "Kalle") {
  NewEntry entry;
  entry.difficulty = difficulty;
  entry.name = std::move(name);
  entry.score = score;
  entry.stage = static_cast<std::int16_t>(1 + seed % 8);
  entry.frames = 1000 + seed;
  entry.language = seed % 2 == 0 ? "sv" : "en";
  entry.game_hash = HashOf(seed);
  entry.replay = "ormen-replay 1\nversion 2.01\nscore " + std::to_string(score) + "\nseed " +
                 std::to_string(seed) + "\nend\n";
  return entry;
}

// The first value of what `sql` answers in the database `url`; "" when none,
// "ERROR: ..." when it fails.
std::string Query(const std::string& url, const std::string& sql) {
  PGconn* connection = PQconnectdb(url.c_str());
  std::string value;
  if (PQstatus(connection) != CONNECTION_OK) {
    value = std::string("ERROR: ") + PQerrorMessage(connection);
  } else {
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      value = std::string("ERROR: ") + PQresultErrorMessage(result);
    } else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
      value = PQgetvalue(result, 0, 0);
    }
    PQclear(result);
  }
  PQfinish(connection);
  return value;
}

std::vector<std::int64_t> IdsOf(const std::vector<Entry>& entries) {
  std::vector<std::int64_t> ids;
  for (const Entry& entry : entries) ids.push_back(entry.id);
  return ids;
}

// A date as the stores give it: "2027-01-03T02:53:00Z".
bool IsUtcDate(const std::string& date) {
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (date.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(date[i]))
                        : date[i] != shape[i]) {
      return false;
    }
  }
  return true;
}

void ExpectKeptAs(const Entry& entry, const NewEntry& sent) {
  EXPECT_EQ(entry.difficulty, sent.difficulty);
  EXPECT_EQ(entry.name, sent.name);
  EXPECT_EQ(entry.score, sent.score);
  EXPECT_EQ(entry.stage, sent.stage);
  EXPECT_EQ(entry.frames, sent.frames);
  EXPECT_EQ(entry.language, sent.language);
}

class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshStore fresh = OpenFreshPostgresStore();
    ASSERT_NE(fresh.store, nullptr) << fresh.error;
    url_ = fresh.url;
    store_ = std::move(fresh.store);
  }

  std::unique_ptr<WorldStore> OpenAgain() {
    std::string error;
    std::unique_ptr<WorldStore> store = OpenPostgresStore(url_, error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  std::vector<Entry> TableOf(WorldStore& store, std::int16_t difficulty, int limit = 100,
                             int offset = 0) {
    StoreStatus status = StoreStatus::kUnavailable;
    std::vector<Entry> entries = store.Table(difficulty, limit, offset, status);
    EXPECT_EQ(status, StoreStatus::kOk);
    return entries;
  }

  std::string url_;
  std::unique_ptr<WorldStore> store_;
};

TEST_F(PostgresStoreTest, AKeptGameIsFoundWithItsReplayAndDate) {
  NewEntry sent = MakeEntry(1, 3, 420, "Åsa");
  const AddResult added = store_->Add(sent);
  ASSERT_EQ(added.status, StoreStatus::kOk);
  EXPECT_TRUE(added.created);
  EXPECT_GT(added.entry.id, 0);
  EXPECT_EQ(added.rank, 1);
  ExpectKeptAs(added.entry, sent);
  EXPECT_FALSE(added.entry.hidden);
  EXPECT_TRUE(IsUtcDate(added.entry.date)) << added.entry.date;

  const std::optional<Entry> found = store_->Find(added.entry.id);
  ASSERT_TRUE(found.has_value());
  ExpectKeptAs(*found, sent);
  EXPECT_EQ(found->date, added.entry.date);
  EXPECT_EQ(store_->ReplayOf(added.entry.id), sent.replay);
  EXPECT_EQ(store_->RankOf(*found), 1);
  EXPECT_FALSE(store_->Find(added.entry.id + 1).has_value());
  EXPECT_FALSE(store_->ReplayOf(added.entry.id + 1).has_value());
}

TEST_F(PostgresStoreTest, TheSameGameIsKeptOnceAsItsFirstEntry) {
  const AddResult first = store_->Add(MakeEntry(7, 2, 300, "Anna"));
  ASSERT_EQ(first.status, StoreStatus::kOk);
  // The same game (its hash) sent again under another name and bytes.
  NewEntry again = MakeEntry(7, 2, 300, "Bertil");
  again.replay += "names Bertil\n";
  const AddResult second = store_->Add(again);
  ASSERT_EQ(second.status, StoreStatus::kOk);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.entry.id, first.entry.id);
  EXPECT_EQ(second.entry.name, "Anna");
  EXPECT_EQ(second.entry.date, first.entry.date);
  EXPECT_EQ(second.rank, 1);
  EXPECT_EQ(TableOf(*store_, 2).size(), 1u);
  EXPECT_EQ(store_->ReplayOf(first.entry.id), MakeEntry(7, 2, 300).replay);
}

// Scores added in turn to one Difficulty: the table's order and each Add's
// rank, as the game's own table takes them (an equal score below the old).
struct RankingCase {
  const char* what;
  std::vector<std::int16_t> scores;
  std::vector<int> order;           // indices into scores, the table's order
  std::vector<std::int64_t> ranks;  // each Add's rank when it was added
};

TEST_F(PostgresStoreTest, TheTablesAreInTheGamesRankingOrder) {
  const std::vector<RankingCase> cases = {
      {"higher first", {100, 200, 150}, {1, 2, 0}, {1, 1, 2}},
      {"equal scores in the order kept", {50, 50, 50}, {0, 1, 2}, {1, 2, 3}},
      {"ties among others", {10, 30, 30, 20, 30}, {1, 2, 4, 3, 0}, {1, 1, 2, 3, 3}},
      {"nought and the highest", {0, 32767, 0}, {1, 0, 2}, {1, 1, 3}},
  };
  int seed = 0;
  std::int16_t difficulty = 1;
  for (const RankingCase& ranking : cases) {
    SCOPED_TRACE(ranking.what);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < ranking.scores.size(); ++i) {
      const AddResult added = store_->Add(MakeEntry(++seed, difficulty, ranking.scores[i]));
      ASSERT_EQ(added.status, StoreStatus::kOk);
      EXPECT_EQ(added.rank, ranking.ranks[i]) << "add " << i;
      ids.push_back(added.entry.id);
    }
    std::vector<std::int64_t> expected;
    for (int index : ranking.order) expected.push_back(ids[static_cast<std::size_t>(index)]);
    const std::vector<Entry> table = TableOf(*store_, difficulty);
    EXPECT_EQ(IdsOf(table), expected);
    for (std::size_t place = 0; place < table.size(); ++place) {
      EXPECT_EQ(store_->RankOf(table[place]), static_cast<std::int64_t>(place + 1));
    }
    // Each case in a Difficulty of its own: the others' entries are not in it.
    difficulty = difficulty == 3 ? 5 : static_cast<std::int16_t>(difficulty + 1);
  }
}

TEST_F(PostgresStoreTest, ATableIsReadInPages) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 7; ++i) {
    ids.push_back(store_->Add(MakeEntry(i, 5, static_cast<std::int16_t>(700 - 100 * i))).entry.id);
  }
  struct Page {
    int limit, offset;
    std::vector<std::int64_t> ids;
  };
  const std::vector<Page> pages = {
      {3, 0, {ids[0], ids[1], ids[2]}},
      {3, 3, {ids[3], ids[4], ids[5]}},
      {3, 6, {ids[6]}},
      {3, 7, {}},
      {0, 0, {}},
      {100, 2, {ids[2], ids[3], ids[4], ids[5], ids[6]}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE("limit " + std::to_string(page.limit) + " offset " + std::to_string(page.offset));
    EXPECT_EQ(IdsOf(TableOf(*store_, 5, page.limit, page.offset)), page.ids);
  }
  EXPECT_TRUE(TableOf(*store_, 1).empty());
}

TEST_F(PostgresStoreTest, APageFarDownATableIsTheSameAsNearTheTop) {
  // More entries than a near page reaches, many of equal scores, some
  // hidden: a far page (read from the counts by score) holds what the
  // whole table read from the top holds there.
  constexpr int kEntries = 1300;
  std::vector<NewEntry> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back(MakeEntry(i, 3, static_cast<std::int16_t>(i * 7 % 40)));
  std::vector<std::thread> adders;
  for (int part = 0; part < 4; ++part) {
    adders.emplace_back([&, part] {
      for (int i = part; i < kEntries; i += 4) store_->Add(entries[static_cast<std::size_t>(i)]);
    });
  }
  for (std::thread& adder : adders) adder.join();
  for (std::int64_t id = 5; id < kEntries; id += 97) ASSERT_TRUE(store_->SetHidden(id, true));
  // The whole table in one page from the top.
  const std::vector<Entry> whole = TableOf(*store_, 3, 2 * kEntries, 0);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kEntries - 14));
  for (std::size_t i = 1; i < whole.size(); ++i) {
    ASSERT_TRUE(whole[i - 1].score > whole[i].score ||
                (whole[i - 1].score == whole[i].score && whole[i - 1].id < whole[i].id))
        << i;
  }
  for (const int offset : {999, 1000, 1001, 1017, 1250, 1285, 1286, 1300, 5000}) {
    SCOPED_TRACE(offset);
    std::vector<std::int64_t> expected;
    for (std::size_t i = static_cast<std::size_t>(offset); i < whole.size() && expected.size() < 30;
         ++i) {
      expected.push_back(whole[i].id);
    }
    EXPECT_EQ(IdsOf(TableOf(*store_, 3, 30, offset)), expected);
  }
}

TEST_F(PostgresStoreTest, AHiddenEntryLeavesTheTableAndRanksAndComesBack) {
  const Entry top = store_->Add(MakeEntry(1, 1, 300)).entry;
  const Entry middle = store_->Add(MakeEntry(2, 1, 200)).entry;
  const Entry last = store_->Add(MakeEntry(3, 1, 100)).entry;
  std::vector<std::int64_t> versions = {*store_->TableVersion(1)};

  ASSERT_TRUE(store_->SetHidden(top.id, true));
  versions.push_back(*store_->TableVersion(1));
  EXPECT_EQ(IdsOf(TableOf(*store_, 1)), (std::vector<std::int64_t>{middle.id, last.id}));
  EXPECT_EQ(store_->RankOf(top), 0);
  EXPECT_EQ(store_->RankOf(middle), 1);
  EXPECT_EQ(store_->RankOf(last), 2);
  EXPECT_TRUE(store_->Find(top.id)->hidden);
  // A hidden game sent again is still the one entry, and out of the table.
  const AddResult again = store_->Add(MakeEntry(1, 1, 300));
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.entry.id, top.id);
  EXPECT_TRUE(again.entry.hidden);
  EXPECT_EQ(again.rank, 0);
  // A new game ranks among the visible ones only.
  EXPECT_EQ(store_->Add(MakeEntry(4, 1, 250)).rank, 1);
  versions.push_back(*store_->TableVersion(1));

  ASSERT_TRUE(store_->SetHidden(top.id, false));
  versions.push_back(*store_->TableVersion(1));
  EXPECT_EQ(store_->RankOf(top), 1);
  EXPECT_EQ(TableOf(*store_, 1).front().id, top.id);
  EXPECT_FALSE(store_->Find(top.id)->hidden);

  EXPECT_FALSE(store_->SetHidden(last.id + 100, true));
  for (std::size_t i = 1; i < versions.size(); ++i) {
    EXPECT_NE(versions[i], versions[i - 1]) << "step " << i;
  }
}

TEST_F(PostgresStoreTest, ATablesChangeCountChangesWithEveryAdd) {
  const std::optional<std::int64_t> empty = store_->TableVersion(3);
  ASSERT_TRUE(empty.has_value());
  store_->Add(MakeEntry(1, 3, 10));
  const std::optional<std::int64_t> one = store_->TableVersion(3);
  store_->Add(MakeEntry(2, 3, 10));
  const std::optional<std::int64_t> two = store_->TableVersion(3);
  EXPECT_NE(one, empty);
  EXPECT_NE(two, one);
  // The same game again keeps the table as it was.
  store_->Add(MakeEntry(2, 3, 10));
  EXPECT_EQ(store_->TableVersion(3), two);
}

TEST_F(PostgresStoreTest, NamesAndReplaysAreKeptByteForByte) {
  const std::vector<std::string> names = {
      "Kalle",
      "Åsa Öberg",
      "<script>alert(1)</script>&amp;",
      "Robert'); DROP TABLE entries;--",
      "tab\there\nnew line\x01\x1f\x7f",
      "\"quoted\" \\ back $1 %s",
      // Not UTF-8, and a nought: no name the game's rules let through, but
      // the store keeps what it is given.
      "Caller\x80\xff"s,
      "nought\0byte"s,
  };
  std::map<std::int64_t, std::pair<std::string, std::string>> kept;
  int seed = 0;
  for (const std::string& name : names) {
    ++seed;
    NewEntry entry = MakeEntry(seed, 2, static_cast<std::int16_t>(seed), name);
    // Bytes no text column holds: a nought, bytes above ASCII, an escape.
    entry.replay = "ormen-replay 1\r\n\x00\xff\x80 \\x00 '"s + name;
    const AddResult added = store_->Add(entry);
    ASSERT_EQ(added.status, StoreStatus::kOk) << name;
    kept[added.entry.id] = {name, entry.replay};
  }
  for (const Entry& entry : TableOf(*store_, 2)) {
    EXPECT_EQ(entry.name, kept[entry.id].first);
    EXPECT_EQ(store_->Find(entry.id)->name, kept[entry.id].first);
    EXPECT_EQ(store_->ReplayOf(entry.id), kept[entry.id].second);
  }
  std::size_t visited = 0;
  store_->ForEach([&](const Entry& entry, const std::string& replay) {
    EXPECT_EQ(entry.name, kept[entry.id].first);
    EXPECT_EQ(replay, kept[entry.id].second);
    ++visited;
  });
  EXPECT_EQ(visited, names.size());
  EXPECT_EQ(Query(url_, "SELECT count(*) FROM entries"), std::to_string(names.size()));
}

TEST_F(PostgresStoreTest, ForEachVisitsEveryEntryInIdOrder) {
  std::vector<std::int64_t> ids;
  std::map<std::int64_t, std::string> replays;
  // More than a page of them, in every Difficulty, one hidden.
  for (int i = 0; i < 450; ++i) {
    const std::int16_t difficulty = std::vector<std::int16_t>{1, 2, 3, 5}[i % 4];
    const NewEntry entry = MakeEntry(i, difficulty, static_cast<std::int16_t>(i % 37));
    const AddResult added = store_->Add(entry);
    ASSERT_EQ(added.status, StoreStatus::kOk);
    ids.push_back(added.entry.id);
    replays[added.entry.id] = entry.replay;
  }
  ASSERT_TRUE(store_->SetHidden(ids[10], true));
  std::vector<std::int64_t> visited;
  EXPECT_TRUE(store_->ForEach([&](const Entry& entry, const std::string& replay) {
    visited.push_back(entry.id);
    EXPECT_EQ(replay, replays[entry.id]);
    EXPECT_EQ(entry.hidden, entry.id == ids[10]);
  }));
  EXPECT_EQ(visited, ids);
}

TEST_F(PostgresStoreTest, ADatabaseLostPartWayThroughForEachIsReported) {
  // More than the store reads at once, so that it must go back for more.
  for (int i = 0; i < 450; ++i) {
    ASSERT_EQ(store_->Add(MakeEntry(i, 2, static_cast<std::int16_t>(i % 11))).status,
              StoreStatus::kOk);
  }
  PostgresCluster& cluster = PostgresCluster::Shared();
  struct Restart {
    PostgresCluster& cluster;
    ~Restart() { cluster.Start(); }
  } restart{cluster};
  int visited = 0;
  const bool whole = store_->ForEach([&](const Entry&, const std::string&) {
    if (visited++ == 0) {
      ASSERT_TRUE(cluster.Stop()) << cluster.Error();
    }
  });
  EXPECT_FALSE(whole);
  EXPECT_GT(visited, 0);
  EXPECT_LT(visited, 450);
}

TEST_F(PostgresStoreTest, ManyCallersAtOnceKeepEachGameOnce) {
  constexpr int kCallers = 16;
  constexpr int kEach = 40;
  std::vector<std::vector<AddResult>> results(kCallers);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int i = 0; i < kEach; ++i) {
        // Overlapping games: each is sent by several callers.
        results[caller].push_back(store_->Add(MakeEntry((caller * 17 + i) % 100, 2, 50)));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  std::map<std::string, std::set<std::int64_t>> ids_of_game;
  std::map<std::string, int> created_of_game;
  for (const std::vector<AddResult>& answers : results) {
    for (const AddResult& answer : answers) {
      ASSERT_EQ(answer.status, StoreStatus::kOk);
      const std::string hash = HashOf(static_cast<int>(answer.entry.frames - 1000));
      ids_of_game[hash].insert(answer.entry.id);
      created_of_game[hash] += answer.created ? 1 : 0;
    }
  }
  for (const auto& [hash, ids] : ids_of_game) {
    EXPECT_EQ(ids.size(), 1u) << hash;
    EXPECT_EQ(created_of_game[hash], 1) << hash;
  }
  EXPECT_EQ(Query(url_, "SELECT count(*) FROM entries"), std::to_string(ids_of_game.size()));
}

TEST_F(PostgresStoreTest, KeptEntriesOutliveTheStore) {
  const AddResult added = store_->Add(MakeEntry(5, 3, 77));
  store_.reset();
  std::unique_ptr<WorldStore> reopened = OpenAgain();
  ASSERT_NE(reopened, nullptr);
  const std::optional<Entry> found = reopened->Find(added.entry.id);
  ASSERT_TRUE(found.has_value());
  ExpectKeptAs(*found, MakeEntry(5, 3, 77));
  EXPECT_EQ(Query(url_, kVersionsQuery), kVersionsApplied);
}

TEST_F(PostgresStoreTest, TwoServersOnOneDatabaseSeeEachOthersEntries) {
  std::unique_ptr<WorldStore> other = OpenAgain();
  ASSERT_NE(other, nullptr);
  const std::optional<std::int64_t> before = other->TableVersion(2);
  const AddResult added = store_->Add(MakeEntry(1, 2, 500));
  ASSERT_EQ(added.status, StoreStatus::kOk);
  EXPECT_NE(other->TableVersion(2), before);
  EXPECT_EQ(IdsOf(TableOf(*other, 2)), std::vector<std::int64_t>{added.entry.id});
  // Ids come from the database: the other's next entry follows.
  const AddResult next = other->Add(MakeEntry(2, 2, 600));
  EXPECT_GT(next.entry.id, added.entry.id);
  EXPECT_EQ(next.rank, 1);
  EXPECT_EQ(store_->RankOf(added.entry), 2);
  // A hide through one changes the other's count and table.
  const std::optional<std::int64_t> shown = store_->TableVersion(2);
  ASSERT_TRUE(other->SetHidden(next.entry.id, true));
  EXPECT_NE(store_->TableVersion(2), shown);
  EXPECT_EQ(IdsOf(TableOf(*store_, 2)), std::vector<std::int64_t>{added.entry.id});
}

TEST_F(PostgresStoreTest, TheSameGamesSentToTwoServersAtOnceAreKeptOnce) {
  std::unique_ptr<WorldStore> other = OpenAgain();
  ASSERT_NE(other, nullptr);
  constexpr int kGames = 60;
  constexpr int kCallersEach = 4;
  std::vector<std::vector<AddResult>> results(2 * kCallersEach);
  std::vector<std::thread> callers;
  std::atomic<int> ready{0};
  for (int caller = 0; caller < 2 * kCallersEach; ++caller) {
    WorldStore* store = caller % 2 == 0 ? store_.get() : other.get();
    callers.emplace_back([&, caller, store] {
      ready.fetch_add(1);
      while (ready.load() < 2 * kCallersEach) std::this_thread::yield();
      // Each caller goes through the games in an order of its own, so that
      // the two servers' commits hold them in different orders.
      for (int i = 0; i < kGames; ++i) {
        const int game = caller % 2 == 0 ? (i * 7 + caller) % kGames : kGames - 1 - i;
        results[caller].push_back(store->Add(MakeEntry(game, 1, static_cast<std::int16_t>(game))));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  std::map<std::int64_t, std::set<std::int64_t>> ids_of_game;
  std::map<std::int64_t, int> created_of_game;
  for (const std::vector<AddResult>& answers : results) {
    for (const AddResult& answer : answers) {
      ASSERT_EQ(answer.status, StoreStatus::kOk);
      ids_of_game[answer.entry.frames].insert(answer.entry.id);
      created_of_game[answer.entry.frames] += answer.created ? 1 : 0;
    }
  }
  ASSERT_EQ(ids_of_game.size(), static_cast<std::size_t>(kGames));
  for (const auto& [game, ids] : ids_of_game) {
    EXPECT_EQ(ids.size(), 1u) << game;
    EXPECT_EQ(created_of_game[game], 1) << game;
  }
  EXPECT_EQ(Query(url_, "SELECT count(*) FROM entries"), std::to_string(kGames));
  EXPECT_EQ(TableOf(*other, 1).size(), static_cast<std::size_t>(kGames));
}

TEST(PostgresSchemaTest, ServersOpeningANewDatabaseAtOnceBringItUpOnce) {
  PostgresCluster& cluster = PostgresCluster::Shared();
  const std::string url = cluster.NewDatabase();
  ASSERT_FALSE(url.empty()) << cluster.Error();
  constexpr int kServers = 8;
  std::vector<std::unique_ptr<WorldStore>> stores(kServers);
  std::vector<std::string> errors(kServers);
  std::vector<std::thread> openers;
  std::atomic<int> ready{0};
  for (int i = 0; i < kServers; ++i) {
    openers.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kServers) std::this_thread::yield();
      stores[i] = OpenPostgresStore(url, errors[i]);
    });
  }
  for (std::thread& opener : openers) opener.join();
  for (int i = 0; i < kServers; ++i) EXPECT_NE(stores[i], nullptr) << errors[i];
  EXPECT_EQ(Query(url, kVersionsQuery), kVersionsApplied);
  ASSERT_NE(stores[0], nullptr);
  const AddResult added = stores[0]->Add(MakeEntry(1));
  EXPECT_EQ(added.status, StoreStatus::kOk);
  ASSERT_NE(stores[kServers - 1], nullptr);
  EXPECT_TRUE(stores[kServers - 1]->Find(added.entry.id).has_value());
}

TEST_F(PostgresStoreTest, ADatabaseOfVersionOneIsBroughtUpWithItsEntries) {
  // Entries kept by a server of version 1: version 2's tables (the counts
  // by score, the change counts) are not there yet.
  const Entry low = store_->Add(MakeEntry(1, 2, 100)).entry;
  const Entry high = store_->Add(MakeEntry(2, 2, 300)).entry;
  const Entry tie = store_->Add(MakeEntry(3, 2, 100)).entry;
  const Entry hidden = store_->Add(MakeEntry(4, 2, 500)).entry;
  ASSERT_TRUE(store_->SetHidden(hidden.id, true));
  store_.reset();
  ASSERT_EQ(Query(url_,
                  "DROP TABLE score_counts, table_versions; "
                  "DELETE FROM schema_version WHERE version = 2"),
            "");

  std::unique_ptr<WorldStore> store = OpenAgain();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(Query(url_, kVersionsQuery), kVersionsApplied);
  EXPECT_EQ(store->RankOf(high), 1);
  EXPECT_EQ(store->RankOf(low), 2);
  EXPECT_EQ(store->RankOf(tie), 3);
  EXPECT_EQ(store->RankOf(hidden), 0);
  const std::optional<std::int64_t> version = store->TableVersion(2);
  EXPECT_EQ(store->Add(MakeEntry(5, 2, 200)).rank, 2);
  EXPECT_NE(store->TableVersion(2), version);
}

// The database as pg_dump writes it: its schema and every row (but the
// lines that fence the dump with a key of its own each time).
std::string Dump(const std::string& url) {
  const std::string command =
      std::string(ORMEN_PG_BINDIR) + "/pg_dump --no-owner '--dbname=" + url + "' 2>&1";
  std::string dump;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dump.append(buffer, got);
  const int status = pclose(pipe);
  if (status != 0) return "pg_dump failed: " + dump;
  std::string kept;
  std::size_t start = 0;
  while (start < dump.size()) {
    std::size_t end = dump.find('\n', start);
    end = end == std::string::npos ? dump.size() : end + 1;
    const std::string line = dump.substr(start, end - start);
    if (line.rfind("\\restrict ", 0) != 0 && line.rfind("\\unrestrict ", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

TEST_F(PostgresStoreTest, ANewerSchemaIsRefusedAndLeftAsItIs) {
  store_->Add(MakeEntry(1));
  store_.reset();
  const std::string newer = "3";
  ASSERT_EQ(Query(url_, "INSERT INTO schema_version (version) VALUES (" + newer + ")"), "");
  const std::string before = Dump(url_);
  ASSERT_NE(before.find("CREATE TABLE public.entries"), std::string::npos) << before;

  std::string error;
  EXPECT_EQ(OpenPostgresStore(url_, error), nullptr);
  EXPECT_NE(error.find("schema version " + newer), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(Dump(url_), before);
}

TEST(PostgresReachTest, ADatabaseThatIsNotThereIsAOneLineError) {
  const std::vector<std::string> urls = {
      "postgresql:///ormen?host=/tmp/ormen-pg-no-such-folder&port=5432",
      "postgres:///ormen?host=/tmp/ormen-pg-no-such-folder&port=5432",
      "postgresql://[broken",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    std::string error;
    EXPECT_EQ(OpenPostgresStore(url, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(PostgresStoreTest, ALockedTableMakesTheStoreUnavailableNotStuck) {
  const AddResult kept = store_->Add(MakeEntry(1, 2, 10));
  ASSERT_EQ(kept.status, StoreStatus::kOk);
  // Another program holds the table: every read and write of it waits,
  // until the statement's time runs out.
  PGconn* holder = PQconnectdb(url_.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN"));
  PGresult* locked = PQexec(holder, "LOCK TABLE entries IN ACCESS EXCLUSIVE MODE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQresultErrorMessage(locked);
  PQclear(locked);

  StoreStatus status = StoreStatus::kOk;
  EXPECT_TRUE(store_->Table(2, 10, 0, status).empty());
  EXPECT_EQ(status, StoreStatus::kUnavailable);
  EXPECT_EQ(store_->Add(MakeEntry(2, 2, 20)).status, StoreStatus::kUnavailable);

  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  EXPECT_EQ(IdsOf(TableOf(*store_, 2)), std::vector<std::int64_t>{kept.entry.id});
  EXPECT_EQ(store_->Add(MakeEntry(2, 2, 20)).status, StoreStatus::kOk);
}

TEST_F(PostgresStoreTest, ADatabaseDownUnderAddsIsUnavailableThenBackWithNothingLost) {
  PostgresCluster& cluster = PostgresCluster::Shared();
  // Every entry whose Add said it was kept, by id: the entry sent.
  std::mutex kept_mutex;
  std::map<std::int64_t, NewEntry> kept;
  std::atomic<int> next_seed{0};
  std::atomic<int> acknowledged{0};
  const auto add = [&](WorldStore& store) {
    NewEntry entry = MakeEntry(next_seed.fetch_add(1), 3, 1);
    const AddResult added = store.Add(entry);
    if (added.status == StoreStatus::kOk) {
      std::lock_guard<std::mutex> lock(kept_mutex);
      kept[added.entry.id] = entry;
      acknowledged.fetch_add(1);
    }
    return added.status;
  };

  // Callers adding while the server is stopped under them: each goes on
  // until it has been told the store is unavailable.
  constexpr int kCallers = 6;
  std::vector<int> unavailable(kCallers, 0);
  std::vector<std::thread> callers;
  std::atomic<int> finished{0};
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int i = 0; i < 20000 && unavailable[caller] == 0; ++i) {
        if (add(*store_) == StoreStatus::kUnavailable) ++unavailable[caller];
      }
      finished.fetch_add(1);
    });
  }
  while (acknowledged.load() < 100 && finished.load() == 0) std::this_thread::yield();
  EXPECT_EQ(finished.load(), 0) << "a caller was told the store is unavailable while it was up";
  ASSERT_TRUE(cluster.Stop()) << cluster.Error();
  for (std::thread& caller : callers) caller.join();
  // Restarts the server however this test ends.
  struct Restart {
    PostgresCluster& cluster;
    ~Restart() { cluster.Start(); }
  } restart{cluster};
  for (int caller = 0; caller < kCallers; ++caller) EXPECT_EQ(unavailable[caller], 1) << caller;

  // Down: every call answers, and says so.
  EXPECT_EQ(add(*store_), StoreStatus::kUnavailable);
  StoreStatus status = StoreStatus::kOk;
  EXPECT_TRUE(store_->Table(3, 10, 0, status).empty());
  EXPECT_EQ(status, StoreStatus::kUnavailable);
  EXPECT_FALSE(store_->TableVersion(3).has_value());
  EXPECT_FALSE(store_->Find(kept.begin()->first).has_value());
  EXPECT_FALSE(store_->SetHidden(kept.begin()->first, true));
  std::string error;
  EXPECT_EQ(OpenPostgresStore(url_, error), nullptr);
  EXPECT_FALSE(error.empty());

  // Back: the same store works again by itself, from its first call on.
  ASSERT_TRUE(cluster.Start()) << cluster.Error();
  ASSERT_EQ(add(*store_), StoreStatus::kOk);

  // Nothing acknowledged is lost, as the store and the database both say.
  std::set<std::int64_t> listed;
  EXPECT_TRUE(store_->ForEach([&](const Entry& entry, const std::string& replay) {
    listed.insert(entry.id);
    if (kept.count(entry.id) != 0) {
      EXPECT_EQ(replay, kept[entry.id].replay);
    }
  }));
  for (const auto& [id, entry] : kept) {
    SCOPED_TRACE(id);
    EXPECT_EQ(listed.count(id), 1u);
    const std::optional<Entry> found = store_->Find(id);
    ASSERT_TRUE(found.has_value());
    ExpectKeptAs(*found, entry);
  }
  EXPECT_GE(kept.size(), 101u);
  status = StoreStatus::kUnavailable;
  store_->Table(3, 10, 0, status);
  EXPECT_EQ(status, StoreStatus::kOk);
}

}  // namespace
}  // namespace ormen::world
