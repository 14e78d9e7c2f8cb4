// The SQLite store: the stores' shared suite, then what only it has: its
// file's migrations, openers at once, reads beside a writer, and a writer
// killed in the middle of its commits.
#include "server/sqlite_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/world_store_suite.h"
#include "tests/support/play_dir.h"

namespace ormen::world::testing {
namespace {

// What the shared suite calls to get a store in the scratch folder it hands over. A failed open is
// reported here with its reason, and null is returned.
std::unique_ptr<WorldStore> MakeSqliteStore(const std::filesystem::path& scratch) {
  std::string error;
  std::unique_ptr<WorldStore> store = OpenWorldStore((scratch / "world.sqlite").string(), error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WorldStoreSuite,
                         ::testing::Values(StoreMaker{"Sqlite", MakeSqliteStore}), StoreMakerName);

// A connection of the test's own to the store's file.
class Raw {
 public:
  explicit Raw(const std::filesystem::path& path) {
    // sqlite3_open makes the file if there is none, which lets tests use Raw to prepare a file
    // before the store has seen it.
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    // Waits up to 10 s for another connection's lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Raw() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }
  // The text may hold several statements separated by semicolons; sqlite3_exec runs them in order
  // and stops at the first that fails.
  void Exec(const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message != nullptr ? message : "");
    // The message is allocated by SQLite and must be freed by it; when there was no error it is
    // null, which sqlite3_free accepts.
    sqlite3_free(message);
  }
  // The rows of a query, each row's columns joined by '|', rows by ','.
  std::string Rows(const std::string& sql) {
    std::string rows;
    char* message = nullptr;
    // The callback captures nothing, so that it converts to the plain function pointer SQLite
    // takes; the string to fill reaches it through the void pointer. Rows (1, a) and (2, NULL)
    // come out as "1|a,2|NULL".
    EXPECT_EQ(sqlite3_exec(
                  db_, sql.c_str(),
                  [](void* out, int columns, char** values, char**) {
                    std::string& text = *static_cast<std::string*>(out);
                    if (!text.empty()) text += ',';
                    for (int i = 0; i < columns; ++i) {
                      if (i > 0) text += '|';
                      text += values[i] != nullptr ? values[i] : "NULL";
                    }
                    // Any other value would make SQLite stop the query and return SQLITE_ABORT.
                    return 0;
                  },
                  &rows, &message),
              SQLITE_OK)
        << sql << ": " << (message != nullptr ? message : "");
    sqlite3_free(message);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Versions(3) is "1,2,3", the form Raw::Rows gives for a one-column query, so the two can be
// compared directly.
std::string Versions(int up_to) {
  std::string versions;
  for (int v = 1; v <= up_to; ++v) versions += (v > 1 ? "," : "") + std::to_string(v);
  return versions;
}

class SqliteStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<WorldStore> Open() {
    std::string error;
    std::unique_ptr<WorldStore> store = OpenWorldStore(path.string(), error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // Must stay declared before path, which is initialised from it.
  ormen::testing::PlayDir dir{false};
  std::filesystem::path path = dir.path() / "world.sqlite";
};

TEST_F(SqliteStoreTest, ANewFileIsMadeAtThisVersionInWalMode) {
  // The store returned here is a temporary, closed at the end of the statement, so Raw then looks
  // at what was left in the file.
  ASSERT_NE(Open(), nullptr);
  Raw raw(path);
  EXPECT_EQ(raw.Rows("SELECT version FROM schema_version ORDER BY version"),
            Versions(SqliteSchemaVersion()));
  // WAL mode is recorded in the file itself, so a connection that did not set it sees it too.
  EXPECT_EQ(raw.Rows("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.Rows("PRAGMA integrity_check"), "ok");
  // Opened again it is already there: nothing is applied twice.
  raw.Exec("SELECT 1");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(raw.Rows("SELECT COUNT(*) FROM schema_version"), std::to_string(SqliteSchemaVersion()));
}

TEST_F(SqliteStoreTest, AFileOfTheFirstVersionIsBroughtUpWithItsEntries) {
  // With a single schema version there would be no step from the first to the current one to test.
  ASSERT_GE(SqliteSchemaVersion(), 2);
  {
    // The block closes this connection before the store opens the file and migrates it.
    Raw raw(path);
    std::string error;
    ASSERT_TRUE(MigrateSqlite(raw.get(), 1, error)) << error;
    EXPECT_EQ(raw.Rows("SELECT version FROM schema_version"), "1");
    // The table is new, so the rows get ids 1 to 4 in this order; the Find, SetHidden and ReplayOf
    // calls below rely on that. Ett and Tre share a score to test the order of equals, and Gömd is
    // hidden.
    raw.Exec(
        "INSERT INTO entries (difficulty, name, score, stage, frames, language, game_hash, "
        "kept_at, hidden) VALUES "
        "(2, 'Ett', 50, 2, 900, 'sv', 'a1', '2027-01-01T10:00:00Z', 0),"
        "(2, 'Två', 80, 3, 990, 'en', 'a2', '2027-01-01T11:00:00Z', 0),"
        "(2, 'Gömd', 90, 3, 999, 'sv', 'a3', '2027-01-01T12:00:00Z', 1),"
        "(2, 'Tre', 50, 2, 901, 'sv', 'a4', '2027-01-01T13:00:00Z', 0);"
        "INSERT INTO replays (id, replay) SELECT id, 'replay of ' || name FROM entries;");
  }
  const std::unique_ptr<WorldStore> store = Open();
  ASSERT_NE(store, nullptr);
  StoreStatus status;
  // Två has 80, then come Ett and Tre with 50 each, the earlier Ett first. Gömd would lead with 90
  // but is hidden.
  EXPECT_EQ(NamesOf(store->Table(2, 10, 0, status)),
            (std::vector<std::string>{"Två", "Ett", "Tre"}));
  const std::optional<std::int64_t> version = store->TableVersion(2);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(store->RankOf(*store->Find(4)), 3);
  // A hidden entry has no place in the table, which is told as rank 0.
  EXPECT_EQ(store->RankOf(*store->Find(3)), 0);
  // 60 falls between Två's 80 and the two at 50, hence rank 2. The table's version must change
  // with it.
  const AddResult added = store->Add(GameOf("new", 2, 60));
  EXPECT_EQ(added.rank, 2);
  EXPECT_NE(store->TableVersion(2), version);
  ASSERT_TRUE(store->SetHidden(3, false));
  // With Gömd shown again the order is 90, 80, 60, 50, 50, so Tre moves from third to fifth: one
  // place for the new game and one for Gömd.
  EXPECT_EQ(store->RankOf(*store->Find(4)), 5);
  EXPECT_EQ(store->ReplayOf(2), "replay of Två");
  Raw raw(path);
  EXPECT_EQ(raw.Rows("SELECT version FROM schema_version ORDER BY version"),
            Versions(SqliteSchemaVersion()));
}

// A database this build cannot keep is refused with a reason, and its file
// is left byte for byte as it was.
TEST_F(SqliteStoreTest, AFileThisBuildCannotKeepIsRefusedUnchanged) {
  const struct {
    const char* label;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  } cases[] = {
      {"made by a newer version",
       [](const std::filesystem::path& file) {
         std::string error;
         // The store is made and closed within this statement; then a version one above this
         // build's is recorded in an otherwise ordinary file.
         ASSERT_NE(OpenWorldStore(file.string(), error), nullptr) << error;
         Raw raw(file);
         raw.Exec("INSERT INTO schema_version (version, applied_at) VALUES (" +
                  std::to_string(SqliteSchemaVersion() + 1) + ", 'later')");
       },
       "newer"},
      {"newer, in rollback journal mode",
       [](const std::filesystem::path& file) {
         // A file made by plain SQLite is in rollback journal mode. Switching it to WAL before
         // looking at its version would change its header, which the byte comparison below would
         // show.
         Raw raw(file);
         raw.Exec(
             "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT);"
             "INSERT INTO schema_version VALUES (99, 'later');");
       },
       "newer"},
      {"another program's tables",
       [](const std::filesystem::path& file) {
         Raw raw(file);
         raw.Exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');");
       },
       "another program"},
      {"not a database",
       [](const std::filesystem::path& file) {
         // A SQLite file starts with a fixed header text, which these bytes lack.
         std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
       },
       "not a database"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path file = dir.path() / ("refused" + std::to_string(++n) + ".sqlite");
    c.make(file);
    // Read after make has returned and closed its connections, so that what they wrote has been
    // moved from the write-ahead log into the main file.
    const std::string before = ormen::testing::ReadWholeFile(file);
    // An empty file would make the comparison at the end say little.
    ASSERT_FALSE(before.empty());
    std::string error;
    EXPECT_EQ(OpenWorldStore(file.string(), error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The reason must fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(ormen::testing::ReadWholeFile(file), before);
  }
}

TEST(SqliteLocation, PostgresqlIsNamedWhenItIsNotBuiltIn) {
  std::string error;
#ifndef ORMEN_WITH_POSTGRES
  for (const char* location : {"postgresql:///nowhere", "postgres://localhost/world"}) {
    EXPECT_EQ(OpenWorldStore(location, error), nullptr);
    EXPECT_EQ(error, "PostgreSQL support is not built in");
  }
#endif
  EXPECT_EQ(OpenWorldStore("", error), nullptr);
  EXPECT_FALSE(error.empty());
  // SQLite can make a missing file but not a missing folder, so this open fails, and the error
  // must name the path.
  EXPECT_EQ(OpenWorldStore("/nonexistent/folder/world.sqlite", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/folder/world.sqlite"), std::string::npos) << error;
}

// Servers started at the same moment on a new file: one makes the schema,
// the others wait for it; every one opens and keeps its game.
TEST_F(SqliteStoreTest, OpenersAtOnceMakeTheSchemaOnce) {
  constexpr int kOpeners = 8;
  // A pipe used as a starting gate: nothing is written to it, and the children wait for its end of
  // file.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kOpeners; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The read below returns only when no process holds the write end any more, so a child that
      // kept its own copy would wait for ever.
      close(go[1]);
      char byte;
      (void)!read(go[0], &byte, 1);  // returns at the parent's close: all start at once
      std::string error;
      std::unique_ptr<WorldStore> store = OpenWorldStore(path.string(), error);
      if (store == nullptr) {
        std::fprintf(stderr, "opener %d: %s\n", i, error.c_str());
        _exit(1);
      }
      const AddResult result = store->Add(GameOf("opener" + std::to_string(i), 1, 10));
      // _exit runs no destructors, so the store has to be closed by hand first.
      store.reset();
      // The exit status tells the parent what went wrong: 1 for a failed open, 2 for a game not
      // kept as new.
      _exit(result.status == StoreStatus::kOk && result.created ? 0 : 2);
    }
    children.push_back(child);
  }
  close(go[0]);
  // Opens the gate: this is the last write end once the children have closed theirs.
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Raw raw(path);
  EXPECT_EQ(raw.Rows("SELECT version FROM schema_version ORDER BY version"),
            Versions(SqliteSchemaVersion()));
  // The names differ, so a game lost or kept twice would show as a count other than 8.
  EXPECT_EQ(raw.Rows("SELECT COUNT(*) FROM entries"), std::to_string(kOpeners));
}

// Another connection holding the write lock (another server's commit, an
// operator's hide) stops no read, and a new game waits for it, then is kept.
TEST_F(SqliteStoreTest, ReadsGoOnWhileAnotherHoldsTheWriteLock) {
  const std::unique_ptr<WorldStore> store = Open();
  ASSERT_NE(store, nullptr);
  const Entry kept = store->Add(GameOf("kept", 2, 40)).entry;
  Raw other(path);
  // IMMEDIATE takes the write lock at once and keeps it until COMMIT. The added 100 stays unseen
  // by other connections until then and is counted at the end.
  other.Exec("BEGIN IMMEDIATE; UPDATE table_versions SET version = version + 100;");

  // Starts as a failure, so that kOk below can only have been set by Table.
  StoreStatus status = StoreStatus::kUnavailable;
  EXPECT_EQ(NamesOf(store->Table(2, 10, 0, status)), std::vector<std::string>{"kept"});
  EXPECT_EQ(status, StoreStatus::kOk);
  EXPECT_TRUE(store->Find(kept.id).has_value());
  EXPECT_EQ(store->RankOf(kept), 1);
  const std::optional<std::int64_t> version = store->TableVersion(2);
  ASSERT_TRUE(version.has_value());

  AddResult waited;
  std::thread adder([&] { waited = store->Add(GameOf("waited", 2, 50)); });
  // Gives the adder time to run into the lock. Should it start later, the checks still hold, but
  // the wait is not exercised.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  other.Exec("COMMIT");
  // waited is written by the other thread and may be read only after the join.
  adder.join();
  EXPECT_EQ(waited.status, StoreStatus::kOk);
  EXPECT_TRUE(waited.created);
  EXPECT_EQ(waited.rank, 1);
  // The version was read before the commit, so it lacks the other connection's 100; the new game
  // adds 1 more, giving 101.
  EXPECT_EQ(store->TableVersion(2), *version + 101);
}

// A lock held longer than the store waits: the games sent meanwhile are
// answered as unavailable (the server's 503, to be sent again), reads go
// on, and once the lock is gone the same games are kept.
TEST_F(SqliteStoreTest, ALockHeldTooLongMakesTheStoreUnavailableForAWhile) {
  std::string error;
  // A wait of 100 ms keeps the test short, as the lock below is held until the adds have given up.
  const std::unique_ptr<WorldStore> store =
      OpenSqliteStore(path.string(), error, {.busy_milliseconds = 100});
  ASSERT_NE(store, nullptr) << error;
  const Entry kept = store->Add(GameOf("kept", 2, 40)).entry;
  Raw other(path);
  other.Exec("BEGIN IMMEDIATE; UPDATE table_versions SET version = version + 1;");

  // Sized beforehand, with one slot for each thread, so the threads write without a lock and the
  // vector does not move under them.
  std::vector<AddResult> refused(4);
  AllAtOnce(4, [&](int t) {
    refused[static_cast<std::size_t>(t)] = store->Add(GameOf("later" + std::to_string(t), 2, 50));
  });
  for (const AddResult& result : refused) EXPECT_EQ(result.status, StoreStatus::kUnavailable);
  EXPECT_FALSE(store->SetHidden(kept.id, true));
  StoreStatus status = StoreStatus::kUnavailable;
  EXPECT_EQ(NamesOf(store->Table(2, 10, 0, status)), std::vector<std::string>{"kept"});
  EXPECT_EQ(status, StoreStatus::kOk);

  other.Exec("COMMIT");
  // The same names as before: created being true shows that the refused attempts left nothing
  // behind.
  for (int t = 0; t < 4; ++t) {
    const AddResult again = store->Add(GameOf("later" + std::to_string(t), 2, 50));
    EXPECT_EQ(again.status, StoreStatus::kOk);
    EXPECT_TRUE(again.created);
  }
  EXPECT_TRUE(store->SetHidden(kept.id, true));
  // One game kept at first and four sent again make five, less the one just hidden.
  EXPECT_EQ(store->Table(2, 10, 0, status).size(), 4u);
}

// A writer killed at any moment, in the middle of a group commit or not:
// the file is whole and every game whose Add returned is in it.
TEST_F(SqliteStoreTest, AKilledWriterLosesNoAnsweredGame) {
  constexpr int kThreads = 8;
  constexpr int kAnsweredBeforeKill = 400;
  int answers[2];
  ASSERT_EQ(pipe(answers), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(answers[0]);
    std::string error;
    std::unique_ptr<WorldStore> store = OpenWorldStore(path.string(), error);
    if (store == nullptr) _exit(1);
    std::mutex write_mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0;; ++i) {
          // Thread 3's game 17 is named "k3-17". The check at the end reads the thread from the
          // second character, so kThreads must stay at 10 or below.
          NewEntry game = GameOf("k" + std::to_string(t) + "-" + std::to_string(i), 2,
                                 static_cast<std::int16_t>(i % 500));
          // The long tail makes every commit write several pages, and its letter ties the replay
          // to its thread, so a cut or swapped replay is noticed.
          game.replay += std::string(8000, static_cast<char>('a' + t));
          const AddResult result = store->Add(game);
          if (result.status != StoreStatus::kOk || !result.created) _exit(3);
          // The name is sent only once Add has returned kOk, so a name the parent reads is a game
          // the store had promised to keep.
          const std::string line = game.name + "\n";
          std::lock_guard lock(write_mutex);
          if (write(answers[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            _exit(4);
          }
        }
      });
    }
    // The threads loop without end, so this join does not return: the child ends by the parent's
    // kill or by an _exit in a thread.
    for (std::thread& thread : threads) thread.join();
    _exit(0);
  }
  // Without this the parent would hold a write end itself, and its read would not see the end of
  // file after the child's death.
  close(answers[1]);
  std::set<std::string> answered;
  // Keeps the unfinished end of a read for the next one: "k0-1\nk1" gives k0-1 and leaves "k1"
  // waiting.
  std::string pending;
  char buffer[4096];
  bool killed = false;
  for (;;) {
    const ssize_t got = read(answers[0], buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      answered.insert(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    // The kill is sent once, but reading goes on to the end of file, since names still in the pipe
    // were answered too and must be checked.
    if (!killed && answered.size() >= kAnsweredBeforeKill) {
      ASSERT_EQ(kill(child, SIGKILL), 0);
      killed = true;
    }
  }
  close(answers[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that ended by itself, with 1, 3 or 4 after a failure, is caught here and not taken for
  // a killed one.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended " << status;
  ASSERT_GE(answered.size(), static_cast<std::size_t>(kAnsweredBeforeKill));

  {
    // The first connection after the kill, so SQLite recovers the write-ahead log here, before the
    // store opens the file.
    Raw raw(path);
    EXPECT_EQ(raw.Rows("PRAGMA integrity_check"), "ok");
    // The counts the ranks are read from agree with the entries.
    EXPECT_EQ(raw.Rows("SELECT COUNT(*) FROM entries WHERE hidden = 0"),
              raw.Rows("SELECT SUM(visible) FROM score_counts"));
  }
  const std::unique_ptr<WorldStore> store = Open();
  ASSERT_NE(store, nullptr);
  std::set<std::string> kept;
  store->ForEach([&](const Entry& entry, const std::string& replay) {
    kept.insert(entry.name);
    // For "k3-17" the second character gives 3 and so 'd', the letter that thread filled its
    // replays with.
    const char thread_letter = static_cast<char>('a' + (entry.name[1] - '0'));
    // GameOf is called again for the length before the tail was added. The score given is 0, not
    // the game's own, so that length must not depend on the score.
    EXPECT_EQ(replay.size(), GameOf(entry.name, 2, 0).replay.size() + 8000) << entry.name;
    EXPECT_EQ(replay.back(), thread_letter) << entry.name;
  });
  // Checked in this direction only: a game may have been committed and its writer killed before
  // the name was sent, so kept can hold more than answered.
  for (const std::string& name : answered) EXPECT_EQ(kept.count(name), 1u) << name;
}

}  // namespace
}  // namespace ormen::world::testing
