// The verification's limit: how many real games a second this machine
// verifies, in-process on every core with nothing else, and through the
// worker pool (its processes, sockets and sandbox) on as many workers, with
// the time each submission waits for its answer.
//
// The games are played by the player bot (tests/server/bot_games.h) through
// the whole program on a headless display, kept as the game keeps every
// replay, and those of 1 to 15 minutes are used. They are kept in --games
// DIR and played again only when it holds none.
//
//   build/verify_limit [--games DIR] [--count N] [--repeat N] [--runs N]
//                      [--workers N] [--in-flight N]
//
// --count: games to make (default 200); --repeat: times each run verifies
// them all (default 5); --runs: runs of each measure, the median printed
// (default 3); --workers: cores used (default: all); --in-flight:
// submissions the pool is given at once (default 2 a worker).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/bench_figures.h"
#include "bench/server/verify_rate.h"
#include "replay/replay_format.h"
#include "server/verify.h"
#include "server/worker_pool.h"
#include "tests/server/bot_games.h"

namespace ormen::world {
namespace {

using bench::InProcessRate;
using bench::Median;
using bench::Percentile;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings {
  fs::path games = "verify-limit-games";
  int count = 200;
  int repeat = 5;
  int runs = 3;
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int in_flight = 0;
};

struct PoolRun {
  double rate = 0;
  double p50_ms = 0;
  double p99_ms = 0;
};

// Every game through the pool, `in_flight` of them submitted at a time;
// each one's time from Submit to its answer.
PoolRun PoolRate(WorkerPool& pool, const std::vector<std::string>& games, int in_flight) {
  std::mutex mutex;
  std::condition_variable answered;
  int open = 0;
  int verified = 0;
  std::vector<double> waits;
  const Clock::time_point start = Clock::now();
  for (const std::string& game : games) {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return open < in_flight; });
    ++open;
    lock.unlock();
    const Clock::time_point sent = Clock::now();
    const bool taken = pool.Submit(game, [&, sent](WorkerAnswer answer) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      const std::lock_guard guard(mutex);
      waits.push_back(ms);
      if (answer.kind == WorkerAnswerKind::kDone && answer.verdict.kind == VerdictKind::kVerified)
        ++verified;
      --open;
      answered.notify_all();
    });
    if (!taken) {
      std::fprintf(stderr, "the queue was full\n");
      std::exit(1);
    }
  }
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return open == 0; });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (verified != static_cast<int>(games.size()))
    std::fprintf(stderr, "only %d of %zu games verified\n", verified, games.size());
  return {static_cast<double>(games.size()) / seconds, Percentile(waits, 0.5),
          Percentile(waits, 0.99)};
}

bool ParseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--games") {
      settings.games = value;
    } else if (option == "--count") {
      settings.count = std::atoi(value);
    } else if (option == "--repeat") {
      settings.repeat = std::atoi(value);
    } else if (option == "--runs") {
      settings.runs = std::atoi(value);
    } else if (option == "--workers") {
      settings.workers = std::atoi(value);
    } else if (option == "--in-flight") {
      settings.in_flight = std::atoi(value);
    } else {
      return false;
    }
  }
  if (settings.in_flight <= 0) settings.in_flight = 2 * settings.workers;
  return settings.count > 0 && settings.repeat > 0 && settings.runs > 0 && settings.workers > 0;
}

int Main(int argc, char** argv) {
  Settings settings;
  if (!ParseSettings(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: verify_limit [--games DIR] [--count N] [--repeat N] [--runs N] "
                 "[--workers N] [--in-flight N]\n");
    return 2;
  }
  settings.games = fs::absolute(settings.games);
  std::vector<std::string> games = testing::BenchGames(settings.games, settings.count);
  if (games.empty()) {
    std::fprintf(stderr, "verify_limit: the bot kept no game of 1 to 15 minutes\n");
    return 1;
  }
  long frames = 0;
  long shortest = testing::kLongestBenchGame;
  long longest = 0;
  for (const std::string& game : games) {
    const long length = ReadReplay(game).replay.frames;
    frames += length;
    shortest = std::min(shortest, length);
    longest = std::max(longest, length);
  }
  std::printf(
      "%zu games of %.1f to %.1f minutes, %.1f on average, each verified %d times a run\n",
      games.size(), static_cast<double>(shortest) / 3600, static_cast<double>(longest) / 3600,
      static_cast<double>(frames) / 3600 / static_cast<double>(games.size()), settings.repeat);
  std::vector<std::string> set;
  for (int i = 0; i < settings.repeat; ++i) set.insert(set.end(), games.begin(), games.end());
  games = std::move(set);

  std::vector<double> in_process;
  for (int run = 0; run < settings.runs; ++run)
    in_process.push_back(InProcessRate(games, settings.workers));
  const double limit = Median(in_process);
  std::printf("in-process, %d threads: %.0f games/s (median of %d)\n", settings.workers, limit,
              settings.runs);

  WorkerPoolOptions options;
  options.worker_program = DefaultWorkerProgram();
  options.workers = settings.workers;
  options.queue_capacity = static_cast<std::size_t>(settings.in_flight);
  std::string error;
  const std::unique_ptr<WorkerPool> pool = WorkerPool::Start(options, error);
  if (!pool) {
    std::fprintf(stderr, "verify_limit: %s\n", error.c_str());
    return 1;
  }
  std::vector<double> rates;
  std::vector<double> p50s;
  std::vector<double> p99s;
  for (int run = 0; run < settings.runs; ++run) {
    const PoolRun measured = PoolRate(*pool, games, settings.in_flight);
    rates.push_back(measured.rate);
    p50s.push_back(measured.p50_ms);
    p99s.push_back(measured.p99_ms);
  }
  std::printf(
      "pool, %d workers, %d in flight: %.0f games/s, %.0f %% of in-process; answer p50 %.1f ms, "
      "p99 %.1f ms (medians of %d)\n",
      settings.workers, settings.in_flight, Median(rates), 100 * Median(rates) / limit,
      Median(p50s), Median(p99s), settings.runs);
  return 0;
}

}  // namespace
}  // namespace ormen::world

int main(int argc, char** argv) { return ormen::world::Main(argc, argv); }
