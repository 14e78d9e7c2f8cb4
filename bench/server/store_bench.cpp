// The SQLite store's speed: durable Adds per second with 1, 16 and 256
// callers at once (each Add a game of its own, committed in groups), and
// reading a table page and a rank at a million kept games.
//
//   build/store_bench [--benchmark_filter=...]   (its files in $TMPDIR)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/server/bench_figures.h"
#include "server/sqlite_store.h"
#include "server/world_store.h"

namespace ormen::world {
namespace {

// Measures a WorldStore from outside through two stores that main opens in one temporary folder
// before any benchmark runs. One starts empty and grows with every Add. The other is filled by raw
// SQL in FillMillion and is then only read by the rank, page and version benchmarks. The benchmark
// threads share both through globals, so the stores must be open before RunSpecifiedBenchmarks and
// closed before the folder is removed.
constexpr std::int64_t kMillion = 1000000;

std::filesystem::path g_folder;
std::unique_ptr<WorldStore> g_adds;     // every Add benchmark's, growing
std::unique_ptr<WorldStore> g_million;  // a million games of Mellan
// Shared by all threads and not reset between thread counts or repeated runs, so no game number is
// used twice; a game already kept would fail the created check in BM_DurableAdd.
std::atomic<std::int64_t> g_next{0};

void BM_DurableAdd(benchmark::State& state) {
  std::vector<double> waits;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const AddResult result = g_adds->Add(bench::StoreGame(g_next.fetch_add(1)));
    waits.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (result.status != StoreStatus::kOk || !result.created) state.SkipWithError("not kept");
  }
  state.SetItemsProcessed(state.iterations());
  if (!waits.empty()) {
    std::sort(waits.begin(), waits.end());
    // Each thread takes the 99th percentile of its own waits: with 1000 waits that is index 990 of
    // the sorted list. kAvgThreads then divides the sum by the number of threads, so the figure is
    // the mean of the threads' percentiles, not one percentile over all waits.
    state.counters["p99_ms"] =
        benchmark::Counter(waits[std::min(waits.size() - 1, waits.size() * 99 / 100)],
                           benchmark::Counter::kAvgThreads);
  }
}
// Wall time, because a caller spends much of an Add waiting for the commit, which CPU time would
// not show.
BENCHMARK(BM_DurableAdd)->Threads(1)->Threads(16)->Threads(256)->UseRealTime()->MinTime(3.0);

// A million games of Mellan, written straight into a file of the first
// schema version, then opened: the store brings it up (migration 2 counts
// them) as it would a real one.
void FillMillion() {
  const std::filesystem::path path = g_folder / "million.sqlite";
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::string error;
  if (!MigrateSqlite(db, 1, error)) std::fprintf(stderr, "store_bench: %s\n", error.c_str());
  // The journal mode has to be set before BEGIN, since SQLite cannot switch to WAL inside a
  // transaction. One transaction holds all the rows, which spares a commit for each insert.
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* entry = nullptr;
  sqlite3_stmt* replay = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO entries (difficulty, name, score, stage, frames, language, "
                     "game_hash, kept_at) VALUES (2, 'Bot', ?1, 3, 20000, 'sv', ?2, "
                     "'2027-01-03T00:00:00Z')",
                     -1, &entry, nullptr);
  // last_insert_rowid() ties the replay to the entry inserted just before it, so the loop must
  // step entry first and replay second.
  sqlite3_prepare_v2(db, "INSERT INTO replays (id, replay) VALUES (last_insert_rowid(), 'r')", -1,
                     &replay, nullptr);
  std::mt19937 random(7);
  for (std::int64_t n = 0; n < kMillion; ++n) {
    const std::string hash = bench::StoreGameHash(n);
    // Scores run from 0 to 4999, so about 200 games share each score and the table is full of
    // ties.
    sqlite3_bind_int(entry, 1, static_cast<int>(random() % 5000));
    sqlite3_bind_text(entry, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(entry);
    sqlite3_reset(entry);
    sqlite3_step(replay);
    sqlite3_reset(replay);
  }
  // Both statements are finalized before the close, which sqlite3_close would otherwise refuse
  // with SQLITE_BUSY.
  sqlite3_finalize(entry);
  sqlite3_finalize(replay);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const auto start = std::chrono::steady_clock::now();
  g_million = OpenWorldStore(path.string(), error);
  if (!g_million) std::fprintf(stderr, "store_bench: %s\n", error.c_str());
  std::fprintf(stderr, "store_bench: a million games brought up to version %d in %.1f s\n",
               SqliteSchemaVersion(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_RankAtAMillion(benchmark::State& state) {
  std::mt19937 random(11);
  std::int64_t checksum = 0;
  for (auto _ : state) {
    Entry entry;
    // Ids from 1 to 1000000, matching the rowids a fresh table hands out. Only the id is set.
    entry.id = 1 + static_cast<std::int64_t>(random() % kMillion);
    checksum += g_million->RankOf(entry);
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RankAtAMillion)->Threads(1)->Threads(8)->UseRealTime();

// A page of 100 from `offset` of the million.
void BM_PageAtAMillion(benchmark::State& state) {
  StoreStatus status;
  std::size_t got = 0;
  for (auto _ : state)
    got += g_million->Table(2, 100, static_cast<int>(state.range(0)), status).size();
  benchmark::DoNotOptimize(got);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageAtAMillion)->Arg(0)->Arg(10000)->Arg(500000)->UseRealTime();

void BM_TableVersion(benchmark::State& state) {
  std::int64_t sum = 0;
  for (auto _ : state) sum += g_million->TableVersion(2).value_or(0);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableVersion)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace ormen::world

int main(int argc, char** argv) {
  using namespace ormen::world;
  benchmark::Initialize(&argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/ormen-store-bench.XXXXXX";
  // mkdtemp writes the final name over the six X's in place, so g_folder is set only afterwards.
  if (mkdtemp(folder.data()) == nullptr) return 1;
  g_folder = folder;
  std::string error;
  g_adds = OpenWorldStore((g_folder / "adds.sqlite").string(), error);
  if (!g_adds) {
    std::fprintf(stderr, "store_bench: %s\n", error.c_str());
    return 1;
  }
  FillMillion();
  if (!g_million) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_adds.reset();
  g_million.reset();
  std::filesystem::remove_all(g_folder);
  return 0;
}
