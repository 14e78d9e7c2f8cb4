// What the server's benchmarks share: the median and percentiles they
// print, and the stand-in games the store benchmarks add.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/world_store.h"

namespace ormen::world::bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The value `part` of the way up (0.99: the 99th percentile), 0 for none.
inline double Percentile(std::vector<double> values, double part) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(part * static_cast<double>(values.size() - 1) + 0.5)];
}

// A game hash of its own for game `n`: 64 hex digits.
inline std::string StoreGameHash(std::int64_t n) {
  char hash[65];
  std::snprintf(hash, sizeof hash, "%064llx", static_cast<unsigned long long>(n));
  return hash;
}

// Game `n` as a bot plays one for some minutes, a replay of a few
// kilobytes: what a store is given to keep.
inline NewEntry StoreGame(std::int64_t n) {
  NewEntry entry;
  entry.difficulty = static_cast<std::int16_t>(1 + n % 3);
  entry.name = "Bot";
  entry.score = static_cast<std::int16_t>(n * 7919 % 3000);
  entry.stage = 3;
  entry.frames = 20000;
  entry.language = "sv";
  entry.game_hash = StoreGameHash(n);
  entry.replay = std::string(4096, 'k');
  return entry;
}

}  // namespace ormen::world::bench
