// The verification's limit: real games verified in-process on `threads`
// threads with nothing else, the measure the server's figures are set
// beside.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "server/verify.h"

namespace ormen::world::bench {

// Games a second, each of `games` verified once, the threads taking the
// next in turn. Says so on stderr when any did not verify.
inline double InProcessRate(const std::vector<std::string>& games, int threads) {
  using Clock = std::chrono::steady_clock;
  std::atomic<std::size_t> next{0};
  std::atomic<int> verified{0};
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i)
    workers.emplace_back([&] {
      for (std::size_t at = next++; at < games.size(); at = next++)
        if (VerifySubmission(games[at], {}).kind == VerdictKind::kVerified) ++verified;
    });
  for (std::thread& worker : workers) worker.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (verified != static_cast<int>(games.size()))
    std::fprintf(stderr, "only %d of %zu games verified\n", verified.load(), games.size());
  return static_cast<double>(games.size()) / seconds;
}

}  // namespace ormen::world::bench
