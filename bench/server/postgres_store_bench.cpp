// The PostgreSQL store's speed, against a real server: durable Adds per
// second with 1, 16 and 256 callers at once, as the store commits them (one
// writer, a transaction for every Add waiting) and, beside it, as
// transactions of their own on a pool of connections would (the same
// statements); then a table's page and a rank at a million kept games.
//
//   build/postgres_store_bench [--url postgresql://...]
//
// Without --url it starts a cluster of its own (scripts/pg-temp, as the
// tests do) and removes it at the end. Figures are medians of what it
// prints over several runs: the machine is shared.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/bench_figures.h"
#include "server/postgres_store.h"
#include "server/world_store.h"
#include "tests/server/postgres_cluster.h"

namespace ormen::world {
namespace {

using Clock = std::chrono::steady_clock;

// The rate is Adds per second over the whole run; the two percentiles are the wait of one call in
// milliseconds. Failed Adds are part of all three, so a nonzero failed count qualifies them.
struct Figures {
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  int failed = 0;
};

// Runs `adds` Adds from `callers` threads at once, each through `add`
// (false: it failed), and measures them.
template <typename Add>
Figures Measure(int callers, int adds, Add&& add) {
  // The callers share one counter instead of splitting the Adds beforehand, so a slow caller takes
  // fewer. Each stops at its first number that is not below adds, so exactly the numbers 0 to adds
  // - 1 are run.
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  // One vector for each caller, all made before the first thread starts: a thread appends only to
  // its own, so no lock is needed and none adds to the waits.
  std::vector<std::vector<double>> waits(static_cast<std::size_t>(callers));
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int caller = 0; caller < callers; ++caller) {
    // The caller's number is captured by value because the loop goes on changing it. The rest is
    // captured by reference, which holds because the threads are joined before this function
    // returns.
    threads.emplace_back([&, caller] {
      for (int n = next.fetch_add(1); n < adds; n = next.fetch_add(1)) {
        const Clock::time_point begun = Clock::now();
        if (!add(caller, n)) failed.fetch_add(1);
        waits[static_cast<std::size_t>(caller)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (const std::vector<double>& some : waits) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  Figures figures;
  figures.per_second = adds / seconds;
  // With 300 waits, sorted, this takes index 150, and the 99th percentile takes 300 * 99 / 100 =
  // 297. At least one Add must have run, or there is nothing to index.
  figures.p50_ms = all[all.size() / 2];
  figures.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  figures.failed = failed.load();
  return figures;
}

// Takes ownership of the result, so the status is read before the clear. A null result, as libpq
// gives when out of memory, reads as a fatal error and clears harmlessly.
bool Ok(PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// One Add as a transaction of its own on `connection`: the store's
// statements, one round trip each.
bool AddAlone(PGconn* connection, const NewEntry& entry) {
  // The parameters go to libpq as pointers to text, so these strings must live until the last
  // statement that uses them.
  const std::string difficulty = std::to_string(entry.difficulty);
  const std::string score = std::to_string(entry.score);
  const std::string stage = std::to_string(entry.stage);
  const std::string frames = std::to_string(entry.frames);
  if (!Ok(PQexec(connection, "BEGIN"))) return false;
  const char* insert[] = {difficulty.c_str(),     entry.name.c_str(), score.c_str(),
                          stage.c_str(),          frames.c_str(),     entry.language.c_str(),
                          entry.game_hash.c_str()};
  PGresult* inserted = PQexecParams(
      connection,
      "INSERT INTO entries (difficulty, name, score, stage, frames, language, game_hash) "
      "VALUES ($1::smallint, $2, $3::smallint, $4::smallint, $5::bigint, $6, $7) "
      "ON CONFLICT (game_hash) DO NOTHING RETURNING id",
      7, nullptr, insert, nullptr, nullptr, 0);
  // A game hash already stored is no SQL error: ON CONFLICT DO NOTHING then returns no row. Hence
  // the row count is checked too, and a duplicate is rolled back and counted as failed.
  if (PQresultStatus(inserted) != PGRES_TUPLES_OK || PQntuples(inserted) != 1) {
    PQclear(inserted);
    Ok(PQexec(connection, "ROLLBACK"));
    return false;
  }
  // Copied before the clear, since the text belongs to the result.
  const std::string id = PQgetvalue(inserted, 0, 0);
  PQclear(inserted);
  // The replay goes in binary format, with its length given, so it may hold zero bytes. The id is
  // text, for which libpq ignores the length.
  const char* replay[] = {id.c_str(), entry.replay.data()};
  const int lengths[] = {0, static_cast<int>(entry.replay.size())};
  const int formats[] = {0, 1};
  const char* count[] = {difficulty.c_str(), score.c_str()};
  const char* version[] = {difficulty.c_str()};
  // The chain stops at the first statement that fails, so COMMIT is sent only when all before it
  // succeeded.
  const bool done =
      Ok(PQexecParams(connection, "INSERT INTO replays (id, replay) VALUES ($1::bigint, $2)", 2,
                      nullptr, replay, lengths, formats, 0)) &&
      Ok(PQexecParams(connection,
                      "INSERT INTO score_counts VALUES ($1::smallint, $2::smallint, 1) "
                      "ON CONFLICT (difficulty, score) DO UPDATE "
                      "SET visible = score_counts.visible + 1",
                      2, nullptr, count, nullptr, nullptr, 0)) &&
      Ok(PQexecParams(connection,
                      "INSERT INTO table_versions VALUES ($1::smallint, 1) "
                      "ON CONFLICT (difficulty) DO UPDATE SET version = table_versions.version + 1",
                      1, nullptr, version, nullptr, nullptr, 0)) &&
      Ok(PQexec(connection, "COMMIT"));
  // Ends the failed transaction, or the next Add on this pooled connection would start inside it.
  if (!done) Ok(PQexec(connection, "ROLLBACK"));
  return done;
}

void Print(const char* what, int callers, const Figures& figures) {
  std::printf("%-34s %4d callers: %8.0f adds/s  p50 %7.2f ms  p99 %7.2f ms%s\n", what, callers,
              figures.per_second, figures.p50_ms, figures.p99_ms,
              figures.failed != 0 ? "  (some failed)" : "");
}

// Gives the mean of the runs, not a median; times must be above zero.
double MillisecondsOf(const std::function<void()>& work, int times) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < times; ++i) work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / times;
}

int Run(const std::string& url_given) {
  std::string url = url_given;
  testing::PostgresCluster* cluster = nullptr;
  if (url.empty()) {
    cluster = &testing::PostgresCluster::Shared();
    url = cluster->NewDatabase();
    if (url.empty()) {
      std::fprintf(stderr, "postgres_store_bench: %s\n", cluster->Error().c_str());
      return 1;
    }
  }
  std::string error;
  std::unique_ptr<WorldStore> store = OpenPostgresStore(url, error);
  if (store == nullptr) {
    std::fprintf(stderr, "postgres_store_bench: %s\n", error.c_str());
    return 1;
  }
  // Shared by both ways of adding and all their runs, so no game number comes twice and the later
  // runs don't collide with games from the earlier ones.
  std::atomic<std::int64_t> game{0};
  const struct { int callers, adds; } runs[] = {{1, 300}, {16, 3000}, {256, 10000}};
  for (const auto& run : runs) {
    Print("the store (one writer, group commit)", run.callers,
          Measure(run.callers, run.adds, [&](int, int) {
            return store->Add(bench::StoreGame(game.fetch_add(1))).status == StoreStatus::kOk;
          }));
  }
  for (const auto& run : runs) {
    // A pool of at most 64 connections, as a server would keep.
    const int pool = std::min(run.callers, 64);
    std::vector<PGconn*> connections;
    // A mutex can't be moved, which a growing vector needs, so each is held by pointer.
    std::vector<std::unique_ptr<std::mutex>> locks;
    for (int i = 0; i < pool; ++i) {
      connections.push_back(PQconnectdb(url.c_str()));
      locks.push_back(std::make_unique<std::mutex>());
      // COMMIT then returns only after the log is flushed, whatever the server's default, so these
      // Adds are durable.
      Ok(PQexec(connections.back(), "SET synchronous_commit = on"));
    }
    Print("a transaction each, on a pool", run.callers,
          Measure(run.callers, run.adds, [&](int caller, int) {
            // With 256 callers and 64 connections, callers 0, 64, 128 and 192 share slot 0. A
            // connection can serve only one thread at a time, so the lock is held for the whole
            // transaction; waiting for it counts in the caller's time.
            const std::size_t slot = static_cast<std::size_t>(caller % pool);
            std::lock_guard<std::mutex> lock(*locks[slot]);
            return AddAlone(connections[slot], bench::StoreGame(game.fetch_add(1)));
          }));
    for (PGconn* connection : connections) PQfinish(connection);
  }

  // A million games of Mellan, written by SQL at once, counted as the store
  // counts them.
  PGconn* connection = PQconnectdb(url.c_str());
  // Empties the four tables first, also in a database given by --url. The scores cycle through 0
  // to 2999 (n = 1 gives 1919, n = 2 gives 838), so each is held by 333 or 334 games; bigint is
  // needed as the product passes 32 bits. VACUUM is sent by itself because it can't run inside a
  // transaction.
  const bool loaded =
      Ok(PQexec(connection,
                "BEGIN; TRUNCATE entries, replays, score_counts, table_versions; "
                "INSERT INTO entries (difficulty, name, score, stage, frames, language, "
                "game_hash) SELECT 2, 'Bot', (n::bigint * 7919 % 3000)::smallint, 3, 20000, 'sv', "
                "lpad(to_hex(n), 64, '0') FROM generate_series(1, 1000000) AS n; "
                "INSERT INTO replays SELECT id, '\\x6b6b6b' FROM entries; "
                "INSERT INTO score_counts SELECT difficulty, score, count(*) FROM entries "
                "GROUP BY difficulty, score; COMMIT;")) &&
      Ok(PQexec(connection, "VACUUM ANALYZE"));
  // The lowest score and, among equals, the highest id: the game whose rank is measured below.
  PGresult* lowest = PQexec(connection,
                            "SELECT id FROM entries WHERE difficulty = 2 ORDER BY score, id DESC "
                            "LIMIT 1");
  const std::int64_t last_id = loaded ? std::strtoll(PQgetvalue(lowest, 0, 0), nullptr, 10) : 0;
  PQclear(lowest);
  PQfinish(connection);
  if (!loaded) {
    std::fprintf(stderr, "postgres_store_bench: could not write a million games\n");
    return 1;
  }
  const std::optional<Entry> last = store->Find(last_id);
  // C++ leaves the order in which these arguments are evaluated open, so no timing may rely on
  // another having run first.
  std::printf(
      "at a million games: the first page of 100 %.2f ms, a page at 500,000 %.2f ms, "
      "the last one's rank %.2f ms (%lld)\n",
      MillisecondsOf(
          [&] {
            StoreStatus status;
            store->Table(2, 100, 0, status);
          },
          50),
      MillisecondsOf(
          [&] {
            StoreStatus status;
            store->Table(2, 100, 500000, status);
          },
          5),
      MillisecondsOf([&] { store->RankOf(*last); }, 50),
      static_cast<long long>(store->RankOf(*last)));
  return 0;
}

}  // namespace
}  // namespace ormen::world

int main(int argc, char** argv) {
  std::string url;
  for (int i = 1; i < argc; ++i) {
    // A --url without a value after it falls through to the usage message; an empty value acts as
    // if none was given.
    if (std::strcmp(argv[i], "--url") == 0 && i + 1 < argc) {
      url = argv[++i];
    } else {
      std::fprintf(stderr, "usage: postgres_store_bench [--url postgresql://...]\n");
      return 2;
    }
  }
  return ormen::world::Run(url);
}
