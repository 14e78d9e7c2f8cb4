#include "server/postgres_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ormen::world {
namespace {

using Clock = std::chrono::steady_clock;

// How long the store waits for the database. A connection is given up
// after kConnectTimeout; a statement is ended by the server after
// kStatementTimeout, and the store stops waiting for its answer a little
// after (a server that answers nothing at all); the schema's lock is waited
// for longer, as another server may be bringing the schema up.
constexpr const char* kConnectTimeoutSeconds = "3";
constexpr const char* kStatementTimeout = "5s";
constexpr auto kAnswerTimeout = std::chrono::seconds(8);
constexpr const char* kMigrationTimeout = "60s";
constexpr auto kMigrationAnswerTimeout = std::chrono::seconds(65);
// The most entries one commit takes, and the most connections the reads
// keep open.
constexpr std::size_t kLargestBatch = 256;
constexpr std::size_t kMostReaders = 16;
// From this offset on a table's page is read from the counts by score.
constexpr int kFarPage = 1000;
// The advisory lock that brings the schema up: any 64-bit number that no
// other program sharing the database takes ("ormen-db" in ASCII).
constexpr std::int64_t kSchemaLock = 0x6f726d656e2d6462;

// The schema, a step each: kMigrations[n - 1] brings version n - 1 to n.
// The versions and the columns' meanings are the SQLite store's; a name is
// kept as its bytes, as SQLite keeps it (a text column would refuse bytes
// that are not UTF-8). A migration already shipped never changes; a new
// one is added at the end.
constexpr const char* kMigrations[] = {
    // 1: the kept games, their replays, and the order of the tables: the
    // index on (difficulty, -score, id) gives a table's page in order, and
    // the ties above an entry as a range of it.
    R"sql(
CREATE TABLE entries (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  difficulty smallint NOT NULL,
  name bytea NOT NULL,
  score smallint NOT NULL,
  stage smallint NOT NULL,
  frames bigint NOT NULL,
  language text NOT NULL,
  game_hash text NOT NULL UNIQUE,
  kept_at timestamptz NOT NULL DEFAULT now(),
  hidden boolean NOT NULL DEFAULT false
);
CREATE TABLE replays (
  id bigint PRIMARY KEY REFERENCES entries (id),
  replay bytea NOT NULL
);
CREATE INDEX entries_ranked ON entries (difficulty, (-score::integer), id) WHERE NOT hidden;
)sql",
    // 2: a rank and a table's version as a lookup each: the visible entries
    // counted by score, and a change count per table.
    R"sql(
CREATE TABLE score_counts (
  difficulty smallint NOT NULL,
  score smallint NOT NULL,
  visible bigint NOT NULL,
  PRIMARY KEY (difficulty, score)
);
INSERT INTO score_counts (difficulty, score, visible)
  SELECT difficulty, score, count(*) FROM entries WHERE NOT hidden GROUP BY difficulty, score;
CREATE TABLE table_versions (
  difficulty smallint PRIMARY KEY,
  version bigint NOT NULL
);
INSERT INTO table_versions (difficulty, version)
  SELECT difficulty, count(*) FROM entries GROUP BY difficulty;
)sql",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// An entry's columns, in the order EntryAt reads them.
#define ORMEN_ENTRY_COLUMNS                                \
  "id, difficulty, name, score, stage, frames, language, " \
  "to_char(kept_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), hidden"

struct Statement {
  const char* name;
  const char* sql;
};

// Every statement the store runs with values, prepared on each connection.
constexpr Statement kStatements[] = {
    // Keeps the game and its replay, and gives its id and date; nothing
    // when the game was kept before.
    {"insert",
     "WITH kept AS (INSERT INTO entries (difficulty, name, score, stage, frames, language, "
     "game_hash) VALUES ($1::smallint, $2::bytea, $3::smallint, $4::smallint, $5::bigint, "
     "$6::text, $7::text) ON CONFLICT (game_hash) DO NOTHING RETURNING id, kept_at), "
     "replay AS (INSERT INTO replays (id, replay) SELECT id, $8::bytea FROM kept) "
     "SELECT id, to_char(kept_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
     "FROM kept"},
    {"by_hash", "SELECT " ORMEN_ENTRY_COLUMNS " FROM entries WHERE game_hash = $1::text"},
    {"count",
     "INSERT INTO score_counts (difficulty, score, visible) VALUES ($1::smallint, $2::smallint, "
     "$3::bigint) ON CONFLICT (difficulty, score) "
     "DO UPDATE SET visible = score_counts.visible + $3::bigint"},
    {"count_change",
     "INSERT INTO table_versions (difficulty, version) VALUES ($1::smallint, 1) "
     "ON CONFLICT (difficulty) DO UPDATE SET version = table_versions.version + 1"},
    {"table",
     "SELECT " ORMEN_ENTRY_COLUMNS " FROM entries WHERE difficulty = $1::smallint AND NOT hidden "
     "ORDER BY difficulty, (-score::integer), id LIMIT $2::bigint OFFSET $3::bigint"},
    // A page far down a table: from the score its first entry has (the
    // counts by score say which, and how many are above it) rather than
    // past every entry above it.
    {"table_far",
     "WITH counted AS (SELECT score, visible, coalesce(sum(visible) OVER (ORDER BY score DESC "
     "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS above FROM score_counts "
     "WHERE difficulty = $1::smallint AND visible > 0), "
     "first AS (SELECT score, above FROM counted WHERE above + visible > $3::bigint "
     "ORDER BY score DESC LIMIT 1) "
     "SELECT " ORMEN_ENTRY_COLUMNS " FROM entries WHERE difficulty = $1::smallint AND NOT hidden "
     "AND (-score::integer) >= (SELECT -score::integer FROM first) "
     "ORDER BY difficulty, (-score::integer), id LIMIT $2::bigint "
     "OFFSET (SELECT $3::bigint - above FROM first)"},
    {"version", "SELECT version FROM table_versions WHERE difficulty = $1::smallint"},
    {"find", "SELECT " ORMEN_ENTRY_COLUMNS " FROM entries WHERE id = $1::bigint"},
    {"replay", "SELECT replay FROM replays WHERE id = $1::bigint"},
    // The visible entries of higher scores, counted by score, then the
    // ties kept before it.
    {"rank",
     "SELECT CASE WHEN e.hidden THEN 0 ELSE 1 + "
     "(SELECT coalesce(sum(c.visible), 0) FROM score_counts c "
     "WHERE c.difficulty = e.difficulty AND c.score > e.score) + "
     "(SELECT count(*) FROM entries o WHERE o.difficulty = e.difficulty AND NOT o.hidden "
     "AND (-o.score::integer) = (-e.score::integer) AND o.id < e.id) END "
     "FROM entries e WHERE e.id = $1::bigint"},
    // Hides or shows, and says what it changed: its Difficulty and score
    // when its hidden state changed, nothing when it was so already.
    {"hide",
     "UPDATE entries SET hidden = $2::boolean WHERE id = $1::bigint AND hidden <> $2::boolean "
     "RETURNING difficulty, score"},
    {"exists", "SELECT 1 FROM entries WHERE id = $1::bigint"},
    {"page", "SELECT " ORMEN_ENTRY_COLUMNS ", r.replay FROM entries e JOIN replays r USING (id) "
             "WHERE id > $1::bigint ORDER BY id LIMIT $2::bigint"},
};

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A statement's values: numbers as text, strings as their bytes with their
// lengths (binary format), so that no byte of a name or a replay is lost or
// read as anything but data.
class Values {
 public:
  Values() = default;
  // Moved, never copied: the pointers it holds are to its own strings.
  Values(Values&&) = default;
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;

  Values& Number(std::int64_t value) {
    numbers_.push_back(std::to_string(value));
    values_.push_back(numbers_.back().c_str());
    lengths_.push_back(0);
    formats_.push_back(0);
    return *this;
  }
  Values& Bool(bool value) {
    values_.push_back(value ? "true" : "false");
    lengths_.push_back(0);
    formats_.push_back(0);
    return *this;
  }
  // `bytes` must outlive the statement's run.
  Values& Bytes(std::string_view bytes) {
    values_.push_back(bytes.data());
    lengths_.push_back(static_cast<int>(bytes.size()));
    formats_.push_back(1);
    return *this;
  }

  int Count() const { return static_cast<int>(values_.size()); }
  const char* const* Pointers() const { return values_.data(); }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::deque<std::string> numbers_;  // a deque: its strings stay where they are
  std::vector<const char*> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool Succeeded(const Result& result) {
  if (result == nullptr) return false;
  const ExecStatusType status = PQresultStatus(result.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string SqlState(const Result& result) {
  if (result == nullptr) return "";
  const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
  return state == nullptr ? "" : state;
}

std::string_view Field(const PGresult* result, int row, int column) {
  return {PQgetvalue(result, row, column),
          static_cast<std::size_t>(PQgetlength(result, row, column))};
}

std::int64_t NumberAt(const PGresult* result, int row, int column) {
  return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

// A bytea column read as text (PostgreSQL's hex form) as its bytes.
std::string BytesAt(const PGresult* result, int row, int column) {
  std::size_t length = 0;
  unsigned char* bytes = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column)), &length);
  if (bytes == nullptr) return "";
  std::string out(reinterpret_cast<const char*>(bytes), length);
  PQfreemem(bytes);
  return out;
}

Entry EntryAt(const PGresult* result, int row) {
  Entry entry;
  entry.id = NumberAt(result, row, 0);
  entry.difficulty = static_cast<std::int16_t>(NumberAt(result, row, 1));
  entry.name = BytesAt(result, row, 2);
  entry.score = static_cast<std::int16_t>(NumberAt(result, row, 3));
  entry.stage = static_cast<std::int16_t>(NumberAt(result, row, 4));
  entry.frames = NumberAt(result, row, 5);
  entry.language = std::string(Field(result, row, 6));
  entry.date = std::string(Field(result, row, 7));
  entry.hidden = Field(result, row, 8) == "t";
  return entry;
}

// One connection to the database, used by one thread at a time. Every
// statement is sent without blocking and its answer waited for with a
// limit, so that a database that stops answering costs a call seconds, not
// forever; a connection that failed so is broken and never used again.
class Connection {
 public:
  // A connection with the store's statements prepared, unless
  // `prepared` is false (the schema may not be there yet: Prepare() later).
  static std::unique_ptr<Connection> Open(const std::string& url, std::string& error,
                                          bool prepared = true) {
    // The URL's own settings come after these, so they win.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "ormen-server", url.c_str(), nullptr};
    PGconn* raw = PQconnectdbParams(keywords, values, 1);
    if (raw == nullptr) {
      error = "cannot reach the database: out of memory";
      return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(raw));
    if (PQstatus(raw) != CONNECTION_OK) {
      error = "cannot reach the database: " + OneLine(PQerrorMessage(raw));
      return nullptr;
    }
    if (PQsetnonblocking(raw, 1) != 0 || !connection->Setup(error)) return nullptr;
    if (prepared && !connection->Prepare(error)) return nullptr;
    return connection;
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { PQfinish(connection_); }

  bool Broken() const { return broken_ || PQstatus(connection_) != CONNECTION_OK; }
  const std::string& Error() const { return error_; }

  // A statement prepared on every connection (kStatements), by its name.
  Result Prepared(const char* name, const Values& values, int result_format = 0) {
    if (Broken()) return nullptr;
    if (!PQsendQueryPrepared(connection_, name, values.Count(), values.Pointers(), values.Lengths(),
                             values.Formats(), result_format)) {
      return Failed();
    }
    return Answer(kAnswerTimeout);
  }

  // One statement of the store's own text, with values.
  Result Run(const char* sql, const Values& values = Values(),
             Clock::duration limit = kAnswerTimeout) {
    if (Broken()) return nullptr;
    if (!PQsendQueryParams(connection_, sql, values.Count(), nullptr, values.Pointers(),
                           values.Lengths(), values.Formats(), 0)) {
      return Failed();
    }
    return Answer(limit);
  }

  // Several statements of the store's own text, without values.
  Result Script(const char* sql, Clock::duration limit = kAnswerTimeout) {
    if (Broken()) return nullptr;
    if (!PQsendQuery(connection_, sql)) return Failed();
    return Answer(limit);
  }

  // A statement of a pipeline: a prepared one by its name, or the store's
  // own text.
  struct Step {
    const char* statement;
    bool prepared;
    Values values;
  };

  // Sends every step at once and then reads their answers (libpq's
  // pipeline mode: one round trip for them all). An answer for each step,
  // a failed one for each step after a failure (not run); fewer when the
  // connection was lost.
  std::vector<Result> Pipeline(const std::vector<Step>& steps) {
    std::vector<Result> answers;
    if (Broken()) return answers;
    if (!PQenterPipelineMode(connection_)) {
      Failed();
      return answers;
    }
    for (const Step& step : steps) {
      const Values& values = step.values;
      const int sent =
          step.prepared
              ? PQsendQueryPrepared(connection_, step.statement, values.Count(), values.Pointers(),
                                    values.Lengths(), values.Formats(), 0)
              : PQsendQueryParams(connection_, step.statement, values.Count(), nullptr,
                                  values.Pointers(), values.Lengths(), values.Formats(), 0);
      if (!sent) {
        Failed();
        return answers;
      }
    }
    if (!PQpipelineSync(connection_)) {
      Failed();
      return answers;
    }
    const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
    if (!Flush(deadline)) return answers;
    std::vector<Result> read;
    for (std::size_t step = 0; step <= steps.size(); ++step) {
      Result answer;
      if (!Next(deadline, answer) || answer == nullptr) {
        broken_ = true;
        return answers;
      }
      if (step == steps.size()) {
        if (PQresultStatus(answer.get()) != PGRES_PIPELINE_SYNC) broken_ = true;
        break;
      }
      // Each step's answer ends with a null one.
      Result end;
      if (!Next(deadline, end) || end != nullptr) {
        broken_ = true;
        return answers;
      }
      read.push_back(std::move(answer));
    }
    if (broken_ || !PQexitPipelineMode(connection_)) {
      broken_ = true;
      return answers;
    }
    return read;
  }

  // Ends a transaction that failed, leaving the connection usable.
  void RollBack() {
    Result result = Run("ROLLBACK");
    if (!Succeeded(result)) broken_ = true;
  }

  // Why the last statement failed, on one line.
  std::string Why(const Result& result) const {
    if (result != nullptr && PQresultErrorMessage(result.get())[0] != '\0') {
      return OneLine(PQresultErrorMessage(result.get()));
    }
    return error_.empty() ? OneLine(PQerrorMessage(connection_)) : error_;
  }

 private:
  explicit Connection(PGconn* connection) : connection_(connection) {}

  bool Setup(std::string& error) {
    // Each commit waits for its write to be on disk, whatever the server's
    // default; the texts are UTF-8; a statement is ended by the server
    // after kStatementTimeout, an open transaction left idle after twice
    // that. Its notices (a table made already) are not printed.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    const std::string settings =
        std::string("SET synchronous_commit = on; SET client_encoding = 'UTF8'; ") +
        "SET client_min_messages = warning; " + "SET statement_timeout = '" + kStatementTimeout +
        "'; " + "SET idle_in_transaction_session_timeout = '20s';";
    if (!Succeeded(Script(settings.c_str()))) {
      error = "cannot set up the connection: " + Why(nullptr);
      return false;
    }
    return true;
  }

 public:
  bool Prepare(std::string& error) {
    for (const Statement& statement : kStatements) {
      if (!PQsendPrepare(connection_, statement.name, statement.sql, 0, nullptr)) {
        Failed();
        error = "cannot prepare the store's statements: " + Why(nullptr);
        return false;
      }
      Result prepared = Answer(kAnswerTimeout);
      if (!Succeeded(prepared)) {
        error = "cannot prepare the store's statements: " + Why(prepared);
        return false;
      }
    }
    return true;
  }

 private:
  Result Failed() {
    error_ = OneLine(PQerrorMessage(connection_));
    broken_ = true;
    return nullptr;
  }

  // Waits until the socket can be read (or written, while `writing`), up
  // to `deadline`; false when it did not come to that in time.
  bool Await(bool writing, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd socket{PQsocket(connection_), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    const int ready = poll(&socket, 1, static_cast<int>(left));
    return ready > 0 || (ready < 0 && errno == EINTR);
  }

  // Sends what libpq holds, reading what comes meanwhile; false (and
  // broken) when the connection failed or `deadline` passed.
  bool Flush(Clock::time_point deadline) {
    for (;;) {
      const int flushed = PQflush(connection_);
      if (flushed == 0) return true;
      if (flushed < 0) return Failed() != nullptr;
      if (!Await(true, deadline)) return TimedOut() != nullptr;
      if (!PQconsumeInput(connection_)) return Failed() != nullptr;
    }
  }

  // The next result into `result` (null at the end of a statement's);
  // false (and broken) when none came by `deadline`.
  bool Next(Clock::time_point deadline, Result& result) {
    while (PQisBusy(connection_)) {
      if (!Await(false, deadline)) return TimedOut() != nullptr;
      if (!PQconsumeInput(connection_)) return Failed() != nullptr;
    }
    result.reset(PQgetResult(connection_));
    return true;
  }

  // The answer to what was sent: its first failure, else its last result.
  Result Answer(Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    if (!Flush(deadline)) return nullptr;
    Result answer;
    for (;;) {
      Result next;
      if (!Next(deadline, next)) return nullptr;
      if (next == nullptr) break;
      if (answer == nullptr || Succeeded(answer)) answer = std::move(next);
    }
    if (answer == nullptr) return Failed();
    return answer;
  }

  Result TimedOut() {
    error_ = "the database did not answer in time";
    broken_ = true;
    return nullptr;
  }

  PGconn* connection_;
  bool broken_ = false;
  std::string error_;
};

// Brings the schema of the database `connection` reaches up to this
// build's, under an advisory lock that any other server doing the same at
// once waits for, in one transaction: a database of a newer version is
// refused before anything is changed.
bool Migrate(Connection& connection, std::string& error) {
  const auto fail = [&](const Result& result, const char* what) {
    error = std::string(what) + ": " + connection.Why(result);
    connection.RollBack();
    return false;
  };
  Result result = connection.Run("BEGIN");
  if (!Succeeded(result)) return fail(result, "cannot bring the schema up");
  result = connection.Run(
      (std::string("SET LOCAL statement_timeout = '") + kMigrationTimeout + "'").c_str());
  if (!Succeeded(result)) return fail(result, "cannot bring the schema up");
  result = connection.Run("SELECT pg_advisory_xact_lock($1::bigint)", Values().Number(kSchemaLock),
                          kMigrationAnswerTimeout);
  if (!Succeeded(result)) return fail(result, "cannot take the schema's lock");
  // As the SQLite store keeps it: a row for each version applied.
  result = connection.Run(
      "CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, "
      "applied_at timestamptz NOT NULL DEFAULT now())");
  if (!Succeeded(result)) return fail(result, "cannot read the schema's version");
  result = connection.Run("SELECT coalesce(max(version), 0) FROM schema_version");
  if (!Succeeded(result) || PQntuples(result.get()) != 1) {
    return fail(result, "cannot read the schema's version");
  }
  const std::int64_t found = NumberAt(result.get(), 0, 0);
  if (found > kSchemaVersion) {
    connection.RollBack();
    error = "the database is of schema version " + std::to_string(found) +
            ", newer than this ormen-server's " + std::to_string(kSchemaVersion) +
            "; it is left as it is";
    return false;
  }
  if (found == kSchemaVersion) {
    result = connection.Run("COMMIT");
    if (!Succeeded(result)) return fail(result, "cannot bring the schema up");
    return true;
  }
  for (std::int64_t version = found + 1; version <= kSchemaVersion; ++version) {
    result = connection.Script(kMigrations[version - 1], kMigrationAnswerTimeout);
    if (Succeeded(result)) {
      result = connection.Run("INSERT INTO schema_version (version) VALUES ($1::integer)",
                              Values().Number(version));
    }
    if (!Succeeded(result)) {
      return fail(result,
                  ("cannot bring the schema to version " + std::to_string(version)).c_str());
    }
  }
  result = connection.Run("COMMIT");
  if (!Succeeded(result)) return fail(result, "cannot bring the schema up");
  return true;
}

class PostgresStore final : public WorldStore {
 public:
  PostgresStore(std::string url, std::unique_ptr<Connection> first)
      : url_(std::move(url)), writer_connection_(std::move(first)) {
    writer_ = std::thread([this] { Write(); });
  }

  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  ~PostgresStore() override {
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      stopping_ = true;
    }
    queue_changed_.notify_all();
    writer_.join();
  }

  AddResult Add(const NewEntry& entry) override {
    Pending pending{&entry, AddResult{}, false};
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      queue_.push_back(&pending);
    }
    queue_changed_.notify_one();
    std::unique_lock<std::mutex> lock(queue_mutex_);
    answered_.wait(lock, [&] { return pending.done; });
    return pending.result;
  }

  std::vector<Entry> Table(std::int16_t difficulty, int limit, int offset,
                           StoreStatus& status) override {
    std::vector<Entry> entries;
    const bool read = Read([&](Connection& connection) {
      Result result = connection.Prepared(
          offset < kFarPage ? "table" : "table_far",
          Values().Number(difficulty).Number(std::max(limit, 0)).Number(std::max(offset, 0)));
      if (!Succeeded(result)) return false;
      entries.clear();
      for (int row = 0; row < PQntuples(result.get()); ++row) {
        entries.push_back(EntryAt(result.get(), row));
      }
      return true;
    });
    status = read ? StoreStatus::kOk : StoreStatus::kUnavailable;
    if (!read) entries.clear();
    return entries;
  }

  std::optional<std::int64_t> TableVersion(std::int16_t difficulty) override {
    std::optional<std::int64_t> version;
    Read([&](Connection& connection) {
      Result result = connection.Prepared("version", Values().Number(difficulty));
      if (!Succeeded(result)) return false;
      version = PQntuples(result.get()) == 0 ? 0 : NumberAt(result.get(), 0, 0);
      return true;
    });
    return version;
  }

  std::optional<Entry> Find(std::int64_t id) override {
    std::optional<Entry> entry;
    Read([&](Connection& connection) {
      Result result = connection.Prepared("find", Values().Number(id));
      if (!Succeeded(result)) return false;
      if (PQntuples(result.get()) == 1) entry = EntryAt(result.get(), 0);
      return true;
    });
    return entry;
  }

  std::optional<std::string> ReplayOf(std::int64_t id) override {
    std::optional<std::string> replay;
    Read([&](Connection& connection) {
      // Its bytes as they are: a binary answer.
      Result result = connection.Prepared("replay", Values().Number(id), 1);
      if (!Succeeded(result)) return false;
      if (PQntuples(result.get()) == 1) replay = std::string(Field(result.get(), 0, 0));
      return true;
    });
    return replay;
  }

  std::int64_t RankOf(const Entry& entry) override {
    std::int64_t rank = 0;
    Read([&](Connection& connection) { return Rank(connection, entry.id, rank); });
    return rank;
  }

  bool SetHidden(std::int64_t id, bool hidden) override {
    bool found = false;
    const bool written = Read([&](Connection& connection) {
      // The change and its table's change count in one transaction.
      Result result = connection.Run("BEGIN");
      if (!Succeeded(result)) return false;
      result = connection.Prepared("hide", Values().Number(id).Bool(hidden));
      if (Succeeded(result) && PQntuples(result.get()) == 1) {
        // Changed: its score's count and its table's change count follow.
        found = true;
        const std::int64_t difficulty = NumberAt(result.get(), 0, 0);
        const std::int64_t score = NumberAt(result.get(), 0, 1);
        result = connection.Prepared(
            "count", Values().Number(difficulty).Number(score).Number(hidden ? -1 : 1));
        if (Succeeded(result)) {
          result = connection.Prepared("count_change", Values().Number(difficulty));
        }
      } else if (Succeeded(result)) {
        // Hidden or shown already, or no such entry.
        result = connection.Prepared("exists", Values().Number(id));
        found = Succeeded(result) && PQntuples(result.get()) == 1;
      }
      if (Succeeded(result)) result = connection.Run("COMMIT");
      if (!Succeeded(result)) {
        found = false;
        connection.RollBack();
        return false;
      }
      return true;
    });
    return written && found;
  }

  bool ForEach(const std::function<void(const Entry&, const std::string&)>& visit) override {
    // A page at a time, each read on its own, so that no transaction stays
    // open while the visitor works.
    constexpr int kPage = 200;
    std::int64_t after = 0;
    for (;;) {
      std::vector<std::pair<Entry, std::string>> page;
      const bool read = Read([&](Connection& connection) {
        Result result = connection.Prepared("page", Values().Number(after).Number(kPage));
        if (!Succeeded(result)) return false;
        page.clear();
        for (int row = 0; row < PQntuples(result.get()); ++row) {
          page.emplace_back(EntryAt(result.get(), row), BytesAt(result.get(), row, 9));
        }
        return true;
      });
      if (!read) return false;
      if (page.empty()) return true;
      for (const auto& [entry, replay] : page) visit(entry, replay);
      after = page.back().first.id;
      if (page.size() < static_cast<std::size_t>(kPage)) return true;
    }
  }

 private:
  struct Pending {
    const NewEntry* entry;
    AddResult result;
    bool done = false;
  };

  enum class Outcome {
    kCommitted,
    kAgain,    // a lost connection found at the start, or a deadlock: try again
    kRefused,  // the database refused a value: try each entry alone
    kFailed,   // the database is down or the commit's fate unknown
  };

  static bool Rank(Connection& connection, std::int64_t id, std::int64_t& rank) {
    Result result = connection.Prepared("rank", Values().Number(id));
    if (!Succeeded(result)) return false;
    rank = PQntuples(result.get()) == 1 ? NumberAt(result.get(), 0, 0) : 0;
    return true;
  }

  // Runs `work` on a connection of the pool; once more on a new connection
  // when the one it had was lost (a database restarted since it was made:
  // the pool's other connections are then closed too).
  // False when it could not be done.
  template <typename Work>
  bool Read(Work&& work) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::unique_ptr<Connection> connection = Take();
      if (connection == nullptr) return false;
      const bool done = work(*connection);
      const bool lost = connection->Broken();
      Give(std::move(connection));
      if (done) return true;
      if (!lost) return false;
    }
    return false;
  }

  std::unique_ptr<Connection> Take() {
    std::unique_lock<std::mutex> lock(pool_mutex_);
    pool_changed_.wait(lock, [&] { return !idle_.empty() || open_ < kMostReaders; });
    if (!idle_.empty()) {
      std::unique_ptr<Connection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    // While the database is lost, one caller at a time tries to reach it
    // again and the others are answered at once.
    if (reconnecting_) return nullptr;
    const bool after_failure = last_connect_failed_;
    reconnecting_ = after_failure;
    ++open_;
    lock.unlock();
    std::string error;
    std::unique_ptr<Connection> connection = Connection::Open(url_, error);
    lock.lock();
    if (after_failure) reconnecting_ = false;
    last_connect_failed_ = connection == nullptr;
    if (connection == nullptr) {
      --open_;
      pool_changed_.notify_one();
    }
    return connection;
  }

  void Give(std::unique_ptr<Connection> connection) {
    std::lock_guard<std::mutex> lock(pool_mutex_);
    if (connection->Broken()) {
      // The others, made before it was lost, are most likely lost with it
      // (a database restarted): they are made anew when needed.
      --open_;
      open_ -= idle_.size();
      idle_.clear();
      pool_changed_.notify_all();
    } else {
      idle_.push_back(std::move(connection));
    }
    pool_changed_.notify_one();
  }

  // The writer thread: takes every Add waiting, commits them together, and
  // answers each.
  void Write() {
    std::unique_lock<std::mutex> lock(queue_mutex_);
    for (;;) {
      queue_changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const std::size_t taken = std::min(queue_.size(), kLargestBatch);
      std::vector<Pending*> batch(queue_.begin(), queue_.begin() + static_cast<long>(taken));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(taken));
      lock.unlock();
      Commit(batch);
      lock.lock();
      for (Pending* pending : batch) pending->done = true;
      answered_.notify_all();
    }
  }

  bool WriterReady() {
    if (writer_connection_ != nullptr && !writer_connection_->Broken()) return true;
    writer_connection_.reset();
    std::string error;
    writer_connection_ = Connection::Open(url_, error);
    return writer_connection_ != nullptr;
  }

  void Commit(std::vector<Pending*>& batch) {
    // In the games' hash order, as every server does: two commits that
    // keep some of the same games wait for each other in one order, never
    // in a circle.
    std::stable_sort(batch.begin(), batch.end(), [](const Pending* a, const Pending* b) {
      return a->entry->game_hash < b->entry->game_hash;
    });
    Outcome outcome = Outcome::kAgain;
    for (int attempt = 0; attempt < 3 && outcome == Outcome::kAgain; ++attempt) {
      outcome = TryCommit(batch);
    }
    if (outcome == Outcome::kRefused && batch.size() > 1) {
      for (Pending* pending : batch) {
        std::vector<Pending*> alone{pending};
        Commit(alone);
      }
      return;
    }
    // The places, as the tables are now, all asked at once.
    std::vector<Result> ranks;
    if (outcome == Outcome::kCommitted && WriterReady()) {
      std::vector<Connection::Step> steps;
      steps.reserve(batch.size());
      for (Pending* pending : batch) {
        steps.push_back({"rank", true, Values()});
        steps.back().values.Number(pending->result.entry.id);
      }
      ranks = writer_connection_->Pipeline(steps);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // Not kept, or kept but its place is not known: the caller tries
      // again (and then finds it kept).
      AddResult& result = batch[i]->result;
      if (i >= ranks.size() || !Succeeded(ranks[i]) || PQntuples(ranks[i].get()) != 1) {
        result = AddResult{StoreStatus::kUnavailable, {}, false, 0};
        continue;
      }
      result.rank = NumberAt(ranks[i].get(), 0, 0);
    }
  }

  // One transaction for the batch in three round trips: its inserts, the
  // earlier entries of the games kept before, then the counts and the
  // commit.
  Outcome TryCommit(std::vector<Pending*>& batch) {
    if (!WriterReady()) return Outcome::kFailed;
    Connection& connection = *writer_connection_;
    const auto failed = [&](const Result& result) {
      const std::string state = SqlState(result);
      if (connection.Broken()) return Outcome::kFailed;
      connection.RollBack();
      if (state == "40P01" || state == "40001") return Outcome::kAgain;
      if (state.rfind("22", 0) == 0) return Outcome::kRefused;
      return Outcome::kFailed;
    };
    // The first failure among `answers` (or a lost connection).
    const auto first_failure = [&](const std::vector<Result>& answers,
                                   std::size_t steps) -> const Result* {
      static const Result kLost;
      if (answers.size() != steps) return &kLost;
      for (const Result& answer : answers) {
        if (!Succeeded(answer)) return &answer;
      }
      return nullptr;
    };

    std::vector<Connection::Step> steps;
    steps.reserve(batch.size() + 1);
    steps.push_back({"BEGIN", false, Values()});
    for (Pending* pending : batch) {
      const NewEntry& entry = *pending->entry;
      steps.push_back({"insert", true, Values()});
      steps.back()
          .values.Number(entry.difficulty)
          .Bytes(entry.name)
          .Number(entry.score)
          .Number(entry.stage)
          .Number(entry.frames)
          .Bytes(entry.language)
          .Bytes(entry.game_hash)
          .Bytes(entry.replay);
    }
    std::vector<Result> answers = connection.Pipeline(steps);
    if (const Result* failure = first_failure(answers, steps.size())) {
      // Nothing is committed yet: a lost connection may be an old one, and
      // the next try makes a new one.
      return connection.Broken() ? Outcome::kAgain : failed(*failure);
    }
    std::map<std::pair<std::int16_t, std::int16_t>, std::int64_t> counted;  // kept by score
    std::vector<Pending*> kept_before;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const NewEntry& entry = *batch[i]->entry;
      const PGresult* inserted = answers[i + 1].get();
      AddResult& added = batch[i]->result;
      added = AddResult{};
      if (PQntuples(inserted) != 1) {
        kept_before.push_back(batch[i]);
        continue;
      }
      added.created = true;
      added.entry.id = NumberAt(inserted, 0, 0);
      added.entry.date = std::string(Field(inserted, 0, 1));
      added.entry.difficulty = entry.difficulty;
      added.entry.name = entry.name;
      added.entry.score = entry.score;
      added.entry.stage = entry.stage;
      added.entry.frames = entry.frames;
      added.entry.language = entry.language;
      ++counted[{entry.difficulty, entry.score}];
    }

    if (!kept_before.empty()) {
      // Kept before (and committed, or earlier in this commit).
      steps.clear();
      for (Pending* pending : kept_before) {
        steps.push_back({"by_hash", true, Values()});
        steps.back().values.Bytes(pending->entry->game_hash);
      }
      answers = connection.Pipeline(steps);
      if (const Result* failure = first_failure(answers, steps.size())) return failed(*failure);
      for (std::size_t i = 0; i < kept_before.size(); ++i) {
        if (PQntuples(answers[i].get()) != 1) {
          connection.RollBack();
          return Outcome::kAgain;
        }
        kept_before[i]->result.entry = EntryAt(answers[i].get(), 0);
      }
    }

    // The counts in one order (the map's), then the change counts, then
    // the commit.
    steps.clear();
    std::set<std::int16_t> changed;
    for (const auto& [kept, added] : counted) {
      steps.push_back({"count", true, Values()});
      steps.back().values.Number(kept.first).Number(kept.second).Number(added);
      changed.insert(kept.first);
    }
    for (std::int16_t difficulty : changed) {
      steps.push_back({"count_change", true, Values()});
      steps.back().values.Number(difficulty);
    }
    steps.push_back({"COMMIT", false, Values()});
    answers = connection.Pipeline(steps);
    if (const Result* failure = first_failure(answers, steps.size())) {
      // The commit's fate is unknown when the connection was lost: nothing
      // is acknowledged, and a caller trying again finds the game kept.
      return connection.Broken() ? Outcome::kFailed : failed(*failure);
    }
    return Outcome::kCommitted;
  }

  const std::string url_;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::condition_variable answered_;
  std::deque<Pending*> queue_;
  bool stopping_ = false;
  // The writer thread's own.
  std::unique_ptr<Connection> writer_connection_;
  std::thread writer_;

  std::mutex pool_mutex_;
  std::condition_variable pool_changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  bool last_connect_failed_ = false;
  bool reconnecting_ = false;
};

}  // namespace

std::unique_ptr<WorldStore> OpenPostgresStore(const std::string& url, std::string& error) {
  std::unique_ptr<Connection> connection = Connection::Open(url, error, false);
  if (connection == nullptr) return nullptr;
  if (!Migrate(*connection, error) || !connection->Prepare(error)) return nullptr;
  return std::make_unique<PostgresStore>(url, std::move(connection));
}

}  // namespace ormen::world
