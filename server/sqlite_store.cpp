// The SQLite store. One connection writes, from a thread of its own: every
// Add waiting when it is free goes into one transaction, committed and
// synced (WAL, synchronous FULL) before any of them is answered. Reads take
// a connection of a small pool, each in WAL's own snapshot, so they never
// wait for the writer. Every value goes in through a bound parameter of a
// prepared statement.
#include "server/sqlite_store.h"

#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ormen::world {
namespace {

// The migrations, in order: migration N brings a database of version N - 1
// to version N. A migration already shipped never changes; a new one is
// added at the end.
constexpr const char* kMigrations[] = {
    // 1: the kept games, their replays, and the order of the tables.
    R"sql(
      CREATE TABLE entries (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        difficulty INTEGER NOT NULL,
        name TEXT NOT NULL,
        score INTEGER NOT NULL,
        stage INTEGER NOT NULL,
        frames INTEGER NOT NULL,
        language TEXT NOT NULL,
        game_hash TEXT NOT NULL UNIQUE,
        kept_at TEXT NOT NULL,
        hidden INTEGER NOT NULL DEFAULT 0
      );
      CREATE TABLE replays (
        id INTEGER PRIMARY KEY REFERENCES entries (id),
        replay BLOB NOT NULL
      );
      CREATE INDEX entries_ranked ON entries (difficulty, hidden, score DESC, id);
    )sql",
    // 2: a rank and a table's version as a lookup each: the visible entries
    // counted by score, and a change count per table.
    R"sql(
      CREATE TABLE score_counts (
        difficulty INTEGER NOT NULL,
        score INTEGER NOT NULL,
        visible INTEGER NOT NULL,
        PRIMARY KEY (difficulty, score)
      ) WITHOUT ROWID;
      INSERT INTO score_counts (difficulty, score, visible)
        SELECT difficulty, score, COUNT(*) FROM entries WHERE hidden = 0
        GROUP BY difficulty, score;
      CREATE TABLE table_versions (
        difficulty INTEGER PRIMARY KEY,
        version INTEGER NOT NULL
      );
      INSERT INTO table_versions (difficulty, version)
        SELECT difficulty, COUNT(*) FROM entries GROUP BY difficulty;
    )sql",
};
constexpr int kVersion = static_cast<int>(std::size(kMigrations));

// From this offset on a table's page is found through the counts by score
// rather than by stepping over every entry before it.
constexpr int kDeepOffset = 1000;
// Idle read connections kept for the next reads.
constexpr std::size_t kIdleReaders = 32;

struct SqliteError : std::runtime_error {
  explicit SqliteError(const std::string& what, int code = SQLITE_ERROR)
      : std::runtime_error(what), code(code) {}
  // Another connection had the lock it needed, without waiting for it (as
  // SQLite does where waiting could deadlock): worth trying again.
  bool Busy() const { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
  int code;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement_, nullptr) != SQLITE_OK) {
      throw SqliteError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Ready for new parameters; the same statement again.
  Statement& Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
  }
  Statement& BindBlob(int index, std::string_view bytes) {
    Check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
  }
  // True with a row to read, false when done.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw SqliteError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
  }
  void Run() {
    Step();
    sqlite3_reset(statement_);
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
  }

 private:
  void Check(int result) const {
    if (result != SQLITE_OK) throw SqliteError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class Connection {
 public:
  Connection(const std::string& path, int busy_milliseconds) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close_v2(db_);
      throw SqliteError(reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busy_milliseconds);
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  // Runs constant SQL (pragmas, a migration): never SQL with values in it.
  void Exec(const char* sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
      const std::string reason = message != nullptr ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw SqliteError(reason, result);
    }
  }
  // Settings every connection of the store has.
  void Configure() { Exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"); }

 private:
  sqlite3* db_ = nullptr;
};

// The version a database is at: 0 for a new one. Throws when the file holds
// tables of something else.
int SchemaVersion(sqlite3* db) {
  Statement has_versions(db,
                         "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND "
                         "name = 'schema_version'");
  has_versions.Step();
  if (has_versions.Int(0) == 0) {
    Statement tables(db, "SELECT COUNT(*) FROM sqlite_schema");
    tables.Step();
    if (tables.Int(0) != 0) throw SqliteError("it holds another program's tables");
    return 0;
  }
  Statement version(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  version.Step();
  return static_cast<int>(version.Int(0));
}

std::string NewerMessage(int found) {
  return "made by a newer ormen-server (schema version " + std::to_string(found) +
         "; this one knows up to " + std::to_string(kVersion) + "), left unchanged";
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

constexpr const char* kEntryColumns =
    "id, difficulty, name, score, stage, frames, language, kept_at, hidden";

Entry EntryAt(const Statement& row) {
  Entry entry;
  entry.id = row.Int(0);
  entry.difficulty = static_cast<std::int16_t>(row.Int(1));
  entry.name = row.Text(2);
  entry.score = static_cast<std::int16_t>(row.Int(3));
  entry.stage = static_cast<std::int16_t>(row.Int(4));
  entry.frames = row.Int(5);
  entry.language = row.Text(6);
  entry.date = row.Text(7);
  entry.hidden = row.Int(8) != 0;
  return entry;
}

std::string Select(const std::string& rest) {
  return std::string("SELECT ") + kEntryColumns + " FROM entries " + rest;
}

// The statements that read, prepared once for each connection.
struct Reads {
  explicit Reads(sqlite3* db)
      : find(db, Select("WHERE id = ?1")),
        find_hash(db, Select("WHERE game_hash = ?1")),
        table(db, Select("WHERE difficulty = ?1 AND hidden = 0 ORDER BY score DESC, id "
                         "LIMIT ?2 OFFSET ?3")),
        scores(db,
               "SELECT score, visible FROM score_counts WHERE difficulty = ?1 AND visible > 0 "
               "ORDER BY score DESC"),
        table_from(db, Select("WHERE difficulty = ?1 AND hidden = 0 AND score <= ?2 "
                              "ORDER BY score DESC, id LIMIT ?3 OFFSET ?4")),
        begin(db, "BEGIN"),
        commit(db, "COMMIT"),
        above(db,
              "SELECT COALESCE(SUM(visible), 0) FROM score_counts WHERE difficulty = ?1 AND "
              "score > ?2"),
        ties(db,
             "SELECT COUNT(*) FROM entries WHERE difficulty = ?1 AND hidden = 0 AND "
             "score = ?2 AND id < ?3"),
        version(db, "SELECT version FROM table_versions WHERE difficulty = ?1"),
        replay(db, "SELECT replay FROM replays WHERE id = ?1"),
        after(db, Select("WHERE id > ?1 ORDER BY id LIMIT ?2")) {}

  std::optional<Entry> Find(Statement& statement) {
    std::optional<Entry> found;
    if (statement.Step()) found = EntryAt(statement);
    statement.Reset();
    return found;
  }
  // The place of a visible entry among its table's visible ones.
  std::int64_t Rank(const Entry& entry) {
    if (entry.hidden) return 0;
    above.Reset().Bind(1, entry.difficulty).Bind(2, entry.score).Step();
    const std::int64_t better = above.Int(0);
    above.Reset();
    ties.Reset().Bind(1, entry.difficulty).Bind(2, entry.score).Bind(3, entry.id).Step();
    const std::int64_t earlier = ties.Int(0);
    ties.Reset();
    return better + earlier + 1;
  }

  Statement find, find_hash, table, scores, table_from, begin, commit, above, ties, version, replay,
      after;
};

struct Reader {
  Reader(const std::string& path, int busy_milliseconds)
      : connection(path, busy_milliseconds), reads(Init(connection)) {}
  static sqlite3* Init(Connection& connection) {
    connection.Configure();
    connection.Exec("PRAGMA query_only = ON;");
    return connection.get();
  }
  Connection connection;
  Reads reads;
};

// The writer's statements: the reads it needs inside its transaction too.
struct Writes {
  explicit Writes(sqlite3* db)
      : reads(db),
        begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK"),
        insert_entry(db,
                     "INSERT INTO entries (difficulty, name, score, stage, frames, language, "
                     "game_hash, kept_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
        insert_replay(db, "INSERT INTO replays (id, replay) VALUES (?1, ?2)"),
        count(db,
              "INSERT INTO score_counts (difficulty, score, visible) VALUES (?1, ?2, ?3) "
              "ON CONFLICT (difficulty, score) DO UPDATE SET visible = visible + ?3"),
        bump(db,
             "INSERT INTO table_versions (difficulty, version) VALUES (?1, 1) "
             "ON CONFLICT (difficulty) DO UPDATE SET version = version + 1"),
        set_hidden(db, "UPDATE entries SET hidden = ?2 WHERE id = ?1") {}

  Reads reads;
  Statement begin, commit, rollback, insert_entry, insert_replay, count, bump, set_hidden;
};

class SqliteStore final : public WorldStore {
 public:
  SqliteStore(std::string path, int busy_milliseconds)
      : path_(std::move(path)),
        busy_milliseconds_(busy_milliseconds),
        writer_(path_, busy_milliseconds_),
        writes_(Prepare(writer_)) {
    thread_ = std::thread([this] { WriteLoop(); });
  }
  ~SqliteStore() override {
    {
      std::lock_guard lock(queue_mutex_);
      stopping_ = true;
    }
    queue_ready_.notify_one();
    thread_.join();
  }

  AddResult Add(const NewEntry& entry) override {
    Pending pending{&entry, {}};
    std::future<AddResult> answer = pending.answer.get_future();
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_back(&pending);
    }
    queue_ready_.notify_one();
    return answer.get();
  }

  std::vector<Entry> Table(std::int16_t difficulty, int limit, int offset,
                           StoreStatus& status) override {
    status = StoreStatus::kOk;
    std::vector<Entry> entries;
    if (limit <= 0 || offset < 0) return entries;
    if (!Read([&](Reads& reads) {
          if (offset < kDeepOffset) {
            Statement& table = reads.table;
            table.Reset().Bind(1, difficulty).Bind(2, limit).Bind(3, offset);
            while (table.Step()) entries.push_back(EntryAt(table));
            table.Reset();
            return;
          }
          // Deep in the table: the counts by score say at which score the
          // page starts, so only the ties before it there are stepped over.
          reads.begin.Run();
          std::optional<std::int64_t> score;
          std::int64_t before = 0;
          reads.scores.Reset().Bind(1, difficulty);
          while (reads.scores.Step()) {
            const std::int64_t visible = reads.scores.Int(1);
            if (before + visible > offset) {
              score = reads.scores.Int(0);
              break;
            }
            before += visible;
          }
          reads.scores.Reset();
          if (score) {
            Statement& table = reads.table_from;
            table.Reset()
                .Bind(1, difficulty)
                .Bind(2, *score)
                .Bind(3, limit)
                .Bind(4, offset - before);
            while (table.Step()) entries.push_back(EntryAt(table));
            table.Reset();
          }
          reads.commit.Run();
        })) {
      status = StoreStatus::kUnavailable;
      entries.clear();
    }
    return entries;
  }

  std::optional<std::int64_t> TableVersion(std::int16_t difficulty) override {
    std::optional<std::int64_t> version;
    if (!Read([&](Reads& reads) {
          reads.version.Reset().Bind(1, difficulty);
          version = reads.version.Step() ? reads.version.Int(0) : 0;
          reads.version.Reset();
        })) {
      return std::nullopt;
    }
    return version;
  }

  std::optional<Entry> Find(std::int64_t id) override {
    std::optional<Entry> found;
    Read([&](Reads& reads) {
      reads.find.Reset().Bind(1, id);
      found = reads.Find(reads.find);
    });
    return found;
  }

  std::optional<std::string> ReplayOf(std::int64_t id) override {
    std::optional<std::string> replay;
    Read([&](Reads& reads) {
      reads.replay.Reset().Bind(1, id);
      if (reads.replay.Step()) replay = reads.replay.Text(0);
      reads.replay.Reset();
    });
    return replay;
  }

  std::int64_t RankOf(const Entry& entry) override {
    std::int64_t rank = 0;
    Read([&](Reads& reads) {
      // As the store holds it now: it may have been hidden or shown since.
      reads.find.Reset().Bind(1, entry.id);
      const std::optional<Entry> kept =
          reads.find.Step() ? std::optional(EntryAt(reads.find)) : std::nullopt;
      reads.find.Reset();
      if (kept) rank = reads.Rank(*kept);
    });
    return rank;
  }

  bool SetHidden(std::int64_t id, bool hidden) override {
    // Through its own connection: it waits for the writer's transaction, as
    // an operator's command in another process does.
    std::lock_guard lock(hide_mutex_);
    try {
      if (!hider_) {
        hider_connection_ = std::make_unique<Connection>(path_, busy_milliseconds_);
        hider_ = std::make_unique<Writes>(Prepare(*hider_connection_));
      }
      Writes& writes = *hider_;
      writes.begin.Run();
      try {
        writes.reads.find.Reset().Bind(1, id);
        const std::optional<Entry> kept = writes.reads.Find(writes.reads.find);
        if (kept && kept->hidden != hidden) {
          writes.set_hidden.Reset().Bind(1, id).Bind(2, hidden ? 1 : 0).Run();
          writes.count.Reset()
              .Bind(1, kept->difficulty)
              .Bind(2, kept->score)
              .Bind(3, hidden ? -1 : 1)
              .Run();
          writes.bump.Reset().Bind(1, kept->difficulty).Run();
        }
        writes.commit.Run();
        return kept.has_value();
      } catch (const SqliteError&) {
        RollBack(writes, *hider_connection_);
        throw;
      }
    } catch (const SqliteError&) {
      hider_.reset();
      hider_connection_.reset();
      return false;
    }
  }

  bool ForEach(const std::function<void(const Entry&, const std::string&)>& visit) override {
    // A page at a time, each read in a snapshot of its own, so that a slow
    // visit holds no snapshot (and may itself use the store).
    constexpr int kPage = 64;
    std::int64_t last = 0;
    for (;;) {
      std::vector<std::pair<Entry, std::string>> page;
      const bool read = Read([&](Reads& reads) {
        reads.after.Reset().Bind(1, last).Bind(2, kPage);
        std::vector<Entry> entries;
        while (reads.after.Step()) entries.push_back(EntryAt(reads.after));
        reads.after.Reset();
        for (Entry& entry : entries) {
          reads.replay.Reset().Bind(1, entry.id);
          std::string replay = reads.replay.Step() ? reads.replay.Text(0) : std::string();
          reads.replay.Reset();
          page.emplace_back(std::move(entry), std::move(replay));
        }
      });
      if (!read) return false;
      if (page.empty()) return true;
      for (const auto& [entry, replay] : page) visit(entry, replay);
      last = page.back().first.id;
    }
  }

 private:
  struct Pending {
    const NewEntry* entry;
    std::promise<AddResult> answer;
  };

  static sqlite3* Prepare(Connection& connection) {
    connection.Configure();
    return connection.get();
  }

  static void RollBack(Writes& writes, Connection& connection) {
    // A statement a failure left in the middle of its rows ends first.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(connection.get(), nullptr);
         statement != nullptr; statement = sqlite3_next_stmt(connection.get(), statement)) {
      sqlite3_reset(statement);
    }
    if (sqlite3_get_autocommit(connection.get()) == 0) {
      try {
        writes.rollback.Run();
      } catch (const SqliteError&) {
        // The transaction is gone already.
      }
    }
    writes.rollback.Reset();
  }

  // Runs `read` on a pooled connection; false when the database failed.
  template <typename Body>
  bool Read(Body&& read) {
    std::unique_ptr<Reader> reader;
    {
      std::lock_guard lock(readers_mutex_);
      if (!idle_readers_.empty()) {
        reader = std::move(idle_readers_.back());
        idle_readers_.pop_back();
      }
    }
    try {
      if (!reader) reader = std::make_unique<Reader>(path_, busy_milliseconds_);
      read(reader->reads);
    } catch (const SqliteError&) {
      return false;  // and the connection goes: the next read opens another
    }
    std::lock_guard lock(readers_mutex_);
    if (idle_readers_.size() < kIdleReaders) idle_readers_.push_back(std::move(reader));
    return true;
  }

  void WriteLoop() {
    std::vector<Pending*> batch;
    for (;;) {
      {
        std::unique_lock lock(queue_mutex_);
        queue_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, with nothing left to answer
        batch.swap(queue_);
      }
      Commit(batch);
      batch.clear();
    }
  }

  // Keeps every entry of `batch` in one transaction and answers each.
  void Commit(const std::vector<Pending*>& batch) {
    std::vector<AddResult> results(batch.size());
    Writes& writes = writes_;
    try {
      writes.begin.Run();
      try {
        const std::string now = UtcNow();
        std::set<std::int16_t> changed;
        for (std::size_t i = 0; i < batch.size(); ++i) {
          const NewEntry& entry = *batch[i]->entry;
          AddResult& result = results[i];
          writes.reads.find_hash.Reset().Bind(1, entry.game_hash);
          if (std::optional<Entry> kept = writes.reads.Find(writes.reads.find_hash)) {
            result.entry = std::move(*kept);
            continue;
          }
          writes.insert_entry.Reset()
              .Bind(1, entry.difficulty)
              .Bind(2, entry.name)
              .Bind(3, entry.score)
              .Bind(4, entry.stage)
              .Bind(5, entry.frames)
              .Bind(6, entry.language)
              .Bind(7, entry.game_hash)
              .Bind(8, now)
              .Run();
          const std::int64_t id = sqlite3_last_insert_rowid(writer_.get());
          writes.insert_replay.Reset().Bind(1, id).BindBlob(2, entry.replay).Run();
          writes.count.Reset().Bind(1, entry.difficulty).Bind(2, entry.score).Bind(3, 1).Run();
          changed.insert(entry.difficulty);
          result.created = true;
          result.entry = {.id = id,
                          .difficulty = entry.difficulty,
                          .name = entry.name,
                          .score = entry.score,
                          .stage = entry.stage,
                          .frames = entry.frames,
                          .language = entry.language,
                          .date = now,
                          .hidden = false};
        }
        for (std::int16_t difficulty : changed) writes.bump.Reset().Bind(1, difficulty).Run();
        // The ranks as the tables will show them once this commits.
        for (AddResult& result : results) result.rank = writes.reads.Rank(result.entry);
        writes.commit.Run();
      } catch (...) {
        RollBack(writes, writer_);
        throw;
      }
    } catch (...) {
      // The database failed (or memory ran out): nothing of the batch is
      // kept, and each caller hears so; the writer goes on with the next.
      for (Pending* pending : batch) {
        AddResult unavailable;
        unavailable.status = StoreStatus::kUnavailable;
        pending->answer.set_value(unavailable);
      }
      return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i)
      batch[i]->answer.set_value(std::move(results[i]));
  }

  const std::string path_;
  const int busy_milliseconds_;
  Connection writer_;
  Writes writes_;
  std::thread thread_;

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::vector<Pending*> queue_;
  bool stopping_ = false;

  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<Reader>> idle_readers_;

  std::mutex hide_mutex_;
  std::unique_ptr<Connection> hider_connection_;
  std::unique_ptr<Writes> hider_;
};

// Brings `db` up to `up_to` in one transaction that holds the write lock.
void Migrate(sqlite3* db, int up_to) {
  Statement(db, "BEGIN IMMEDIATE").Run();
  try {
    const int found = SchemaVersion(db);
    if (found > kVersion) throw SqliteError(NewerMessage(found));
    if (found == 0) {
      Statement(db,
                "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, "
                "applied_at TEXT NOT NULL)")
          .Run();
    }
    Statement record(db, "INSERT INTO schema_version (version, applied_at) VALUES (?1, ?2)");
    for (int version = found + 1; version <= up_to && version <= kVersion; ++version) {
      char* message = nullptr;
      const int result = sqlite3_exec(db, kMigrations[version - 1], nullptr, nullptr, &message);
      if (result != SQLITE_OK) {
        const std::string reason = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw SqliteError("migration " + std::to_string(version) + ": " + reason, result);
      }
      record.Reset().Bind(1, version).Bind(2, UtcNow()).Run();
    }
    Statement(db, "COMMIT").Run();
  } catch (const SqliteError&) {
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Makes the file ready: WAL, and the schema of this version.
void SetUp(const std::string& path, int busy_milliseconds) {
  Connection setup(path, busy_milliseconds);
  // Looked at before anything is written, so that a newer database, or one
  // of another program, is left exactly as it was.
  const int found = SchemaVersion(setup.get());
  if (found > kVersion) throw SqliteError(NewerMessage(found));
  {
    Statement wal(setup.get(), "PRAGMA journal_mode = WAL");
    if (!wal.Step() || wal.Text(0) != "wal") throw SqliteError("cannot write ahead (WAL)");
  }
  setup.Configure();
  Migrate(setup.get(), kVersion);
}

}  // namespace

int SqliteSchemaVersion() { return kVersion; }

bool MigrateSqlite(sqlite3* db, int up_to, std::string& error) {
  try {
    Migrate(db, up_to);
  } catch (const SqliteError& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

std::unique_ptr<WorldStore> OpenSqliteStore(const std::string& path, std::string& error,
                                            const SqliteOptions& options) {
  // A server that opens the file while another sets it up may find a lock
  // SQLite does not wait for; it tries again, as long as it waits for a
  // lock anywhere else.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.busy_milliseconds);
  std::minstd_rand jitter(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (;;) {
    try {
      SetUp(path, options.busy_milliseconds);
      return std::make_unique<SqliteStore>(path, options.busy_milliseconds);
    } catch (const SqliteError& failure) {
      if (failure.Busy() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 20));
        continue;
      }
      error = path + ": " + failure.what();
    } catch (const std::system_error& failure) {
      error = path + ": " + failure.what();
    }
    return nullptr;
  }
}

}  // namespace ormen::world
