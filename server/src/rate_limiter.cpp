/*
 * Keeps each key's failure times in a deque, oldest first, and drops those at least a window old
 * before every count or append; a key is blocked once its unexpired failures reach the limit. One
 * mutex serializes every call.
 */
#include "rate_limiter.h"

namespace veltori::account {

void RateLimiter::prune(std::deque<Clock::time_point>& times, Clock::time_point now) const {
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
}

bool RateLimiter::blocked(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = failures_.find(key);
  if (it == failures_.end()) return false;
  prune(it->second, now);
  return it->second.size() >= maxFailures_;
}

void RateLimiter::recordFailure(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (failures_.size() >= maxKeys_ && !failures_.contains(key)) {
    // Keep memory bounded: forget keys whose failures have all expired.
    for (auto it = failures_.begin(); it != failures_.end();) {
      prune(it->second, now);
      it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
    // Still full after pruning, the map drops whichever key it iterates first, even if that key
    // still has live failures.
    if (failures_.size() >= maxKeys_) failures_.erase(failures_.begin());
  }
  auto& times = failures_[key];
  prune(times, now);
  times.push_back(now);
}

void RateLimiter::reset(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

}  // namespace veltori::account
