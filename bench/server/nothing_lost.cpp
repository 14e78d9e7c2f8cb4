// The check of tests/server/nothing_lost_test.cpp at length, for
// scripts/soak-server: clients submit distinct verified games to a real
// ormen-server while it is SIGKILLed and started again (or, given the
// commands, while its database is stopped and started under it); then the
// store must hold every acknowledged game once under its id.
//
//   build/nothing_lost --server PROGRAM --db PATH|URL --games DIR [--clients N]
//                      [--cycles N] [--seed N] [--stop-command CMD --start-command CMD]
//                      [--down SECONDS]
//
// --games: a folder of games (build/make_games writes one); --cycles: kills
// or database stops (default 50); --clients (default 32); --down: how long
// the database stays stopped (default 2). Prints a summary; status 1 on any
// fault, each told.
#include "tests/server/nothing_lost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/play_dir.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using ormen::world::testing::SoakSettings;
  SoakSettings settings;
  settings.clients = 32;
  settings.cycles = 50;
  settings.seed = static_cast<unsigned>(std::random_device()());
  std::string games;
  std::string stop_command;
  std::string start_command;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "nothing_lost: %s needs a value\n", option.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--server") {
      settings.server = value;
    } else if (option == "--db") {
      settings.db = value;
    } else if (option == "--games") {
      games = value;
    } else if (option == "--clients") {
      settings.clients = std::atoi(value.c_str());
    } else if (option == "--cycles") {
      settings.cycles = std::atoi(value.c_str());
    } else if (option == "--seed") {
      settings.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (option == "--stop-command") {
      stop_command = value;
    } else if (option == "--start-command") {
      start_command = value;
    } else if (option == "--down") {
      settings.database_down = std::chrono::milliseconds(std::atol(value.c_str()) * 1000);
    } else {
      std::fprintf(stderr, "nothing_lost: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (settings.server.empty() || settings.db.empty() || games.empty() || settings.clients <= 0 ||
      settings.cycles <= 0 || stop_command.empty() != start_command.empty()) {
    std::fprintf(stderr,
                 "usage: nothing_lost --server PROGRAM --db PATH|URL --games DIR [--clients N] "
                 "[--cycles N] [--seed N] [--stop-command CMD --start-command CMD] "
                 "[--down SECONDS]\n");
    return 2;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(games))
    if (entry.path().extension() == ".txt")
      settings.games.push_back(ormen::testing::ReadWholeFile(entry.path()));
  if (!stop_command.empty()) {
    // A stop takes a while: the new games spread over the cycles, so that
    // every stop has some in flight (the rest of the load is games sent
    // again).
    settings.new_per_second =
        2.0 * static_cast<double>(settings.games.size()) /
        (settings.cycles * (2 * std::chrono::duration<double>(settings.database_down).count() + 1));
    settings.stop_database = [stop_command] { return std::system(stop_command.c_str()) == 0; };
    settings.start_database = [start_command] { return std::system(start_command.c_str()) == 0; };
  }
  settings.arguments = {
      "--db",    settings.db,      "--web",   fs::absolute(games).string(), "--submit-rate",
      "1000000", "--submit-burst", "1000000", "--connections-per-address",  "10000"};
  settings.note = [](const std::string& line) {
    std::printf("nothing_lost: %s\n", line.c_str());
    std::fflush(stdout);
  };
  std::printf("nothing_lost: seed %u, %zu games, %d clients\n", settings.seed,
              settings.games.size(), settings.clients);
  const auto outcome = ormen::world::testing::RunSoak(settings);
  std::printf(
      "nothing_lost: %d %s; %d answered 201, %d answered 200, %d answers lost in them, %d "
      "answered 503; %d kept of %zu sent\n",
      outcome.cycles, stop_command.empty() ? "kills" : "database stops", outcome.created,
      outcome.again, outcome.lost_answers, outcome.busy, outcome.kept, settings.games.size());
  for (const std::string& fault : outcome.faults)
    std::printf("nothing_lost: FAULT: %s\n", fault.c_str());
  const bool whole =
      outcome.faults.empty() && outcome.kept == static_cast<int>(settings.games.size());
  std::printf("nothing_lost: %s\n", whole ? "nothing lost" : "FAILED");
  return whole ? 0 : 1;
}
