// Durable verified submissions through the real ormen-server: real games of
// the player bot (1 to 15 minutes) sent open-loop at a target rate, each
// request at its own moment whether or not the earlier ones have been
// answered, so that a slow answer makes the later ones late and the
// latency (from a request's planned moment to its answer) is honest. Each
// run starts a server on a new SQLite file, so every game it is sent is new
// to it and kept (201). In the same run: the verification's limit in this
// process on all cores (verify_limit's measure) and the rate's part of it,
// and the resident memory of the server and its workers at rest and under
// the load (VmRSS of /proc).
//
//   build/submissions [--games DIR] [--count N] [--rate N] [--runs N]
//                     [--senders N] [--server PROGRAM] [--keep-db FILE]
//
// --games: where the games are kept (made by the bot when it holds none;
// default submissions-games); --count: games made, and sent a run (default
// 3000); --rate: submissions a second (default: 70 % of the verification's
// limit, at least 1000); --runs: the median of these is printed (default 3);
// --senders: requests in flight at most (default 256); --keep-db: the last
// run's SQLite file copied there (for bench/server/tables.lua).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/bench_figures.h"
#include "bench/server/verify_rate.h"
#include "server/verify.h"
#include "tests/server/bot_games.h"
#include "tests/server/nothing_lost.h"
#include "tests/support/play_dir.h"

namespace ormen::world {
namespace {

using bench::InProcessRate;
using bench::Median;
using bench::Percentile;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings {
  fs::path games = "submissions-games";
  int count = 3000;
  double rate = 0;
  int runs = 3;
  int senders = 256;
  std::string server = ORMEN_SERVER_PROGRAM;
  std::string keep_db;  // where the last run's SQLite file is kept, "" for nowhere
};

// VmRSS in MiB of `pid` and of its children (the verification's workers).
struct Memory {
  double server = 0;
  double workers = 0;
};

double RssOf(const std::string& status_path) {
  std::ifstream status(status_path);
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
  return 0;
}

Memory MemoryOf(pid_t pid) {
  Memory memory;
  memory.server = RssOf("/proc/" + std::to_string(pid) + "/status");
  for (const pid_t worker : testing::ChildrenOf(pid))
    memory.workers += RssOf("/proc/" + std::to_string(worker) + "/status");
  return memory;
}

struct Run {
  double rate = 0;  // 201 answers a second, from the first planned moment to the last answer
  double p50 = 0;
  double p99 = 0;
  int created = 0;
  int other = 0;  // any other answer, or none
  Memory rest;
  Memory load;  // the highest seen
};

Run SendAll(const Settings& settings, const std::vector<std::string>& games, double rate) {
  Run run;
  const fs::path dir =
      fs::temp_directory_path() / ("ormen-submissions-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::ServerProcess server(
      settings.server,
      {"--db", (dir / "world.sqlite").string(), "--web", dir.string(), "--submit-rate", "1000000",
       "--submit-burst", "1000000", "--connections-per-address", "100000", "--verify-queue",
       std::to_string(games.size())});
  if (server.port() == 0) {
    std::fprintf(stderr, "submissions: the server did not start: %s\n",
                 server.first_line().c_str());
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.rest = MemoryOf(server.pid());

  std::atomic<std::size_t> next{0};
  std::atomic<bool> sending{true};
  std::vector<double> latencies(games.size(), -1);
  std::vector<int> statuses(games.size(), 0);
  std::vector<Clock::time_point> answered(games.size());
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(100);
  const auto planned = [&](std::size_t at) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(at) / rate));
  };
  std::thread watch([&] {
    while (sending) {
      const Memory now = MemoryOf(server.pid());
      run.load.server = std::max(run.load.server, now.server);
      run.load.workers = std::max(run.load.workers, now.workers);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::vector<std::thread> senders;
  for (int i = 0; i < settings.senders; ++i)
    senders.emplace_back([&] {
      int fd = -1;
      for (std::size_t at = next++; at < games.size(); at = next++) {
        std::this_thread::sleep_until(planned(at));
        if (fd < 0) fd = testing::Connect(server.port());
        testing::Reply reply;
        if (fd >= 0 && testing::SendAll(fd, testing::Post("/api/games?name=Bot", games[at])))
          reply = testing::ReadReply(fd, std::chrono::seconds(60));
        answered[at] = Clock::now();
        statuses[at] = reply.status;
        latencies[at] =
            std::chrono::duration<double, std::milli>(answered[at] - planned(at)).count();
        if (reply.status == 0 || reply.closed || reply.Header("connection") == "close") {
          if (fd >= 0) ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  for (std::thread& sender : senders) sender.join();
  sending = false;
  watch.join();
  Clock::time_point last = start;
  std::vector<double> kept;
  for (std::size_t i = 0; i < games.size(); ++i) {
    if (statuses[i] == 201) {
      ++run.created;
      kept.push_back(latencies[i]);
    } else {
      ++run.other;
    }
    last = std::max(last, answered[i]);
  }
  run.rate = run.created / std::chrono::duration<double>(last - start).count();
  // Every request counts in the latency, answered 201 or not.
  std::vector<double> all(latencies.begin(), latencies.end());
  run.p50 = Percentile(all, 0.5);
  run.p99 = Percentile(all, 0.99);
  ::kill(server.pid(), SIGTERM);
  server.Wait();
  if (!settings.keep_db.empty())
    for (const char* part : {"", "-wal"})
      if (fs::exists(dir / ("world.sqlite" + std::string(part))))
        fs::copy_file(dir / ("world.sqlite" + std::string(part)), settings.keep_db + part,
                      fs::copy_options::overwrite_existing);
  fs::remove_all(dir);
  return run;
}

bool Parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--games") {
      settings.games = value;
    } else if (option == "--count") {
      settings.count = std::atoi(value);
    } else if (option == "--rate") {
      settings.rate = std::atof(value);
    } else if (option == "--runs") {
      settings.runs = std::atoi(value);
    } else if (option == "--senders") {
      settings.senders = std::atoi(value);
    } else if (option == "--keep-db") {
      settings.keep_db = value;
    } else if (option == "--server") {
      settings.server = value;
    } else {
      return false;
    }
  }
  return settings.count > 0 && settings.runs > 0 && settings.senders > 0 && settings.rate >= 0;
}

int Main(int argc, char** argv) {
  Settings settings;
  if (!Parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: submissions [--games DIR] [--count N] [--rate N] [--runs N] "
                 "[--senders N] [--server PROGRAM] [--keep-db FILE]\n");
    return 2;
  }
  const std::vector<std::string> games = testing::BenchGames(settings.games, settings.count);
  long frames = 0;
  for (const std::string& game : games) frames += ReadReplay(game).replay.frames;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::printf("%zu games, %.1f minutes on average\n", games.size(),
              static_cast<double>(frames) / 3600 / static_cast<double>(games.size()));

  std::vector<double> limits;
  for (int run = 0; run < settings.runs; ++run) limits.push_back(InProcessRate(games, cores));
  const double limit = Median(limits);
  const double rate = settings.rate > 0 ? settings.rate : std::max(1000.0, 0.7 * limit);
  std::printf("verification's limit in-process, %d threads: %.0f games/s (median of %d)\n", cores,
              limit, settings.runs);

  std::vector<double> rates, p50s, p99s, rest_server, rest_workers, load_server, load_workers;
  int other = 0;
  for (int i = 0; i < settings.runs; ++i) {
    const Run run = SendAll(settings, games, rate);
    std::printf(
        "run %d: %d kept (201), %d otherwise; %.0f kept/s; p50 %.1f ms, p99 %.1f ms; RSS at "
        "rest %.1f + %.1f MiB, under load %.1f + %.1f MiB (server + workers)\n",
        i + 1, run.created, run.other, run.rate, run.p50, run.p99, run.rest.server,
        run.rest.workers, run.load.server, run.load.workers);
    std::fflush(stdout);
    rates.push_back(run.rate);
    p50s.push_back(run.p50);
    p99s.push_back(run.p99);
    rest_server.push_back(run.rest.server);
    rest_workers.push_back(run.rest.workers);
    load_server.push_back(run.load.server);
    load_workers.push_back(run.load.workers);
    other += run.other;
  }
  std::printf(
      "submissions at %.0f/s open-loop: %.0f durable verified/s, %.0f %% of the limit; p50 %.1f "
      "ms, p99 %.1f ms; %d answers not 201; RSS at rest %.1f + %.1f MiB, under load %.1f + "
      "%.1f MiB (medians of %d)\n",
      rate, Median(rates), 100 * Median(rates) / limit, Median(p50s), Median(p99s), other,
      Median(rest_server), Median(rest_workers), Median(load_server), Median(load_workers),
      settings.runs);
  return 0;
}

}  // namespace
}  // namespace ormen::world

int main(int argc, char** argv) { return ormen::world::Main(argc, argv); }
