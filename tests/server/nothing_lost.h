// Submissions to a real ormen-server while it is killed: clients send
// distinct verified games to the program on a loopback port, again and
// again, while it is SIGKILLed and started again on the same database (or,
// for a PostgreSQL database, while the database is stopped and started
// under it). What is checked afterwards, in the store itself: every game the
// server acknowledged (201, or 200 for a game it had kept) is kept, under
// the id it was acknowledged with, and no game is kept twice. An answer
// lost in a kill is no fault: the client sends the game again, as a player's
// page would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/world_store.h"
#include "tests/server/http_test_support.h"
#include "tests/server/server_process.h"

namespace ormen::world::testing {

// The processes whose parent is `pid` (the server's verification workers).
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (close != std::string::npos &&
        std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == pid)
      children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// True while `pid` runs (a zombie no one reaps has ended).
inline bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

struct SoakSettings {
  std::string server;                  // the ormen-server program
  std::vector<std::string> arguments;  // --db and the rest, without --listen
  std::string db;                      // for the check afterwards (OpenWorldStore)
  std::vector<std::string> games;      // distinct games that verify
  int clients = 8;
  int cycles = 10;  // kills (or database stops)
  // The database stopped and started again under a running server instead
  // of the server killed: both set for that.
  std::function<bool()> stop_database;
  std::function<bool()> start_database;
  std::chrono::milliseconds database_down{1000};
  double new_per_second = 0;  // games not yet acknowledged sent a second at most (0: no bound)
  unsigned seed = 1;
  std::function<void(const std::string&)> note;  // progress, one line at a time
};

struct SoakOutcome {
  int created = 0;       // 201 answers
  int again = 0;         // 200 answers
  int lost_answers = 0;  // no answer: the connection ended in a kill
  int busy = 0;          // 503 answers (sent again)
  int cycles = 0;        // kills or database stops done
  int kept = 0;          // entries in the store afterwards
  std::vector<std::string> faults;
};

inline SoakOutcome RunSoak(const SoakSettings& settings) {
  using namespace std::chrono_literals;
  SoakOutcome outcome;
  std::mutex mutex;
  std::deque<std::size_t> waiting;            // games not acknowledged yet
  std::map<std::size_t, std::int64_t> acked;  // game → the id it was acknowledged with
  std::vector<std::size_t> acked_list;
  std::atomic<unsigned short> port{0};
  std::atomic<bool> done{false};
  std::atomic<int> acks{0};
  std::size_t refused = 0;  // games answered neither 201, 200 nor 503
  for (std::size_t i = 0; i < settings.games.size(); ++i) waiting.push_back(i);
  auto fault = [&](const std::string& what) {
    const std::lock_guard lock(mutex);
    if (outcome.faults.size() < 20) outcome.faults.push_back(what);
  };

  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  std::size_t handed_out = 0;  // new games handed to clients (again after a lost answer)
  auto client = [&](unsigned seed) {
    std::mt19937 random(seed);
    while (!done) {
      std::size_t game = 0;
      bool resend = false;
      {
        const std::lock_guard lock(mutex);
        // Now and then a game kept before, which must come back 200 with
        // its id; else the next one not acknowledged.
        // New games are handed out at most at new_per_second.
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        const bool new_allowed =
            settings.new_per_second <= 0 ||
            static_cast<double>(handed_out) < seconds * settings.new_per_second;
        bool took = false;
        if (!acked_list.empty() && (waiting.empty() || !new_allowed || random() % 4 == 0)) {
          game = acked_list[random() % acked_list.size()];
          resend = true;
        } else if (!waiting.empty() && new_allowed) {
          game = waiting.front();
          waiting.pop_front();
          ++handed_out;
          took = true;
        }
        if (!resend && !took) game = settings.games.size();
      }
      if (game == settings.games.size()) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      auto again = [&] {
        if (resend) return;
        const std::lock_guard lock(mutex);
        waiting.push_back(game);
      };
      const unsigned short at = port;
      const int fd = at == 0 ? -1 : Connect(at);
      if (fd < 0) {
        again();
        std::this_thread::sleep_for(10ms);
        continue;
      }
      const std::string name = "Soak";
      const bool sent = SendAll(fd, Post("/api/games?name=" + name, settings.games[game]));
      const Reply reply = sent ? ReadReply(fd, 60s) : Reply{};
      ::close(fd);
      if (reply.status == 0) {
        const std::lock_guard lock(mutex);
        ++outcome.lost_answers;
        if (!resend) waiting.push_back(game);
        continue;
      }
      if (reply.status == 503) {
        {
          const std::lock_guard lock(mutex);
          ++outcome.busy;
        }
        again();
        std::this_thread::sleep_for(20ms);
        continue;
      }
      if (reply.status != 201 && reply.status != 200) {
        fault("game " + std::to_string(game) + " (" + std::to_string(settings.games[game].size()) +
              " bytes): answered " + std::to_string(reply.status) + " " + reply.body);
        // Not sent again: it is counted as answered, its fault told.
        const std::lock_guard lock(mutex);
        ++refused;
        continue;
      }
      const auto json = nlohmann::json::parse(reply.body, nullptr, false);
      if (json.is_discarded() || !json.contains("id") || !json["id"].is_number_integer()) {
        fault("game " + std::to_string(game) + ": an answer without an id: " + reply.body);
        continue;
      }
      const std::int64_t id = json["id"].get<std::int64_t>();
      const std::lock_guard lock(mutex);
      ++(reply.status == 201 ? outcome.created : outcome.again);
      const auto known = acked.find(game);
      if (known == acked.end()) {
        acked[game] = id;
        acked_list.push_back(game);
        ++acks;
      } else if (known->second != id || reply.status != 200) {
        if (outcome.faults.size() < 20)
          outcome.faults.push_back("game " + std::to_string(game) + ": acknowledged as " +
                                   std::to_string(known->second) + ", now answered " +
                                   std::to_string(reply.status) + " as " + std::to_string(id));
      }
    }
  };

  std::mt19937 random(settings.seed);
  const bool database_mode = settings.stop_database && settings.start_database;
  // Half the games, on average, acknowledged in the cycles, so that every
  // cycle has new ones in flight.
  const int per_cycle = std::max<int>(1, static_cast<int>(settings.games.size()) / settings.cycles);
  std::vector<std::thread> clients;
  for (int i = 0; i < settings.clients; ++i) clients.emplace_back(client, settings.seed * 97 + i);
  auto all_acked = [&] {
    const std::lock_guard lock(mutex);
    return acked.size() + refused == settings.games.size();
  };
  // Waits until `more` games more are acknowledged (or none is left), at
  // most `limit`.
  auto wait_acks = [&](int more, std::chrono::seconds limit) {
    const int target = acks + more;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (acks < target && !all_acked() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
  };

  std::unique_ptr<ServerProcess> server;
  auto start = [&]() -> bool {
    server = std::make_unique<ServerProcess>(settings.server, settings.arguments);
    if (server->port() == 0) {
      fault("the server did not start: " + server->first_line());
      return false;
    }
    port = server->port();
    return true;
  };

  bool started = start();
  // Once every game is acknowledged, the cycles go on with games sent again.
  for (int cycle = 0; started && cycle < settings.cycles; ++cycle) {
    // Killed (or its database stopped) with submissions in flight: after a
    // random number of acknowledgements in this cycle, and a few ms more.
    wait_acks(1 + static_cast<int>(random() % static_cast<unsigned>(per_cycle)), 60s);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ++outcome.cycles;
    if (database_mode) {
      if (!settings.stop_database()) fault("the database did not stop");
      std::this_thread::sleep_for(settings.database_down);
      if (!server->Running()) fault("the server ended while its database was gone");
      if (!settings.start_database()) fault("the database did not start again");
      // A moment with its database again before the next stop is awaited
      // (the acknowledgements then say it is back).
      std::this_thread::sleep_for(200ms);
      if (!server->Running()) {
        fault("the server ended while its database was gone");
        started = start();
      }
    } else {
      port = 0;
      const std::vector<pid_t> workers = ChildrenOf(server->pid());
      ::kill(server->pid(), SIGKILL);
      server->Wait();
      started = start();
      // The killed server's workers end by themselves once their socket
      // closes (a verification in hand finished first).
      for (const pid_t worker : workers) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (Alive(worker) && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(5ms);
        if (Alive(worker))
          fault("worker " + std::to_string(worker) + " of a killed server still runs");
      }
    }
    if (settings.note)
      settings.note("cycle " + std::to_string(cycle + 1) + ": " + std::to_string(acks) + " of " +
                    std::to_string(settings.games.size()) + " games acknowledged");
  }
  // The rest sent to a server left running, which then stops as asked.
  if (started) {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!all_acked() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    // A few more sends of games kept before.
    std::this_thread::sleep_for(100ms);
  }
  done = true;
  for (std::thread& thread : clients) thread.join();
  if (!all_acked()) fault("not every game was acknowledged in the end");
  if (server && server->Running()) {
    ::kill(server->pid(), SIGTERM);
    const int status = server->Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      fault("the server did not stop with status 0 on SIGTERM");
  }
  server.reset();

  // What the store holds: each acknowledged game under its id, once.
  std::string error;
  const std::unique_ptr<WorldStore> store = OpenWorldStore(settings.db, error);
  if (!store) {
    fault("the store does not open: " + error);
    return outcome;
  }
  std::map<std::string, std::size_t> game_of;
  for (std::size_t i = 0; i < settings.games.size(); ++i) game_of[settings.games[i]] = i;
  std::map<std::size_t, std::vector<std::int64_t>> kept;
  const bool whole = store->ForEach([&](const Entry& entry, const std::string& replay) {
    ++outcome.kept;
    const auto found = game_of.find(replay);
    if (found == game_of.end()) {
      fault("entry " + std::to_string(entry.id) + " is no game that was sent");
      return;
    }
    kept[found->second].push_back(entry.id);
  });
  if (!whole) fault("the store could not be read to its end");
  for (const auto& [game, ids] : kept)
    if (ids.size() > 1)
      fault("game " + std::to_string(game) + " is kept " + std::to_string(ids.size()) + " times");
  for (const auto& [game, id] : acked) {
    const auto found = kept.find(game);
    if (found == kept.end())
      fault("game " + std::to_string(game) + " was acknowledged as " + std::to_string(id) +
            " and is not kept");
    else if (found->second.front() != id)
      fault("game " + std::to_string(game) + " was acknowledged as " + std::to_string(id) +
            " and is kept as " + std::to_string(found->second.front()));
  }
  return outcome;
}

}  // namespace ormen::world::testing
