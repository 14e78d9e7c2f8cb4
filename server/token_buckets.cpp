/*
 * Limits how often each key may take a token. A bucket is refilled only when asked, from the time
 * since its last use, so no timer runs. Take and Buckets lock the mutex; Prune relies on Take
 * holding it.
 */
#include "server/token_buckets.h"

#include <algorithm>
#include <cmath>

namespace ormen::world {

int TokenBuckets::Take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - last_prune_ > std::chrono::seconds(60)) Prune(now);
  auto [place, added] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& bucket = place->second;
  if (!added) {
    const double seconds = std::chrono::duration<double>(now - bucket.when).count();
    // A `now` read before another thread's may get the lock after it; the negative time then adds
    // nothing.
    bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, seconds) * rate_);
    bucket.when = now;
  }
  if (bucket.tokens >= 1) {
    bucket.tokens -= 1;
    return 0;
  }
  if (rate_ <= 0) return 3600;
  // With 0.25 tokens at rate 0.5, 0.75 / 0.5 is 1.5, rounded up to 2.
  return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / rate_)));
}

std::size_t TokenBuckets::Buckets() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void TokenBuckets::Prune(Clock::time_point now) {
  last_prune_ = now;
  for (auto place = buckets_.begin(); place != buckets_.end();) {
    const double seconds = std::chrono::duration<double>(now - place->second.when).count();
    if (place->second.tokens + seconds * rate_ >= burst_)
      place = buckets_.erase(place);
    else
      ++place;
  }
}

}  // namespace ormen::world
