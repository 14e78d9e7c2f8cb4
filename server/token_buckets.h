// A token bucket for each client: a submission takes a token, the tokens
// come back at `rate` a second up to `burst`. Clients are known by a key (a
// hash of their address), kept in memory only; a bucket that has filled up
// again is the same as none and is dropped from time to time.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ormen::world {

class TokenBuckets {
 public:
  using Clock = std::chrono::steady_clock;

  TokenBuckets(double rate, double burst) : rate_(rate), burst_(burst) {}

  // Takes a token from `key`'s bucket: 0 when there was one, else the whole
  // seconds (at least 1) until there is one again (for Retry-After).
  int Take(const std::string& key, Clock::time_point now = Clock::now());

  std::size_t Buckets() const;

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point when;
  };
  void Prune(Clock::time_point now);

  const double rate_;
  const double burst_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point last_prune_{};
};

}  // namespace ormen::world
