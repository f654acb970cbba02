// Counts failed sign-ins per key (an account or an address) in a sliding window.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace veltori::account {

// recordFailure evicts before it adds a new key once maxKeys_ keys are held; blocked only prunes
// and never removes a key.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(std::size_t maxFailures, std::chrono::seconds window, std::size_t maxKeys = 100000)
      : maxFailures_(maxFailures), window_(window), maxKeys_(maxKeys) {}

  // now defaults to the steady clock, so wall-clock changes do not move the window; callers may
  // pass their own time point.
  bool blocked(const std::string& key, Clock::time_point now = Clock::now());
  void recordFailure(const std::string& key, Clock::time_point now = Clock::now());
  void reset(const std::string& key);

 private:
  void prune(std::deque<Clock::time_point>& times, Clock::time_point now) const;

  std::size_t maxFailures_;
  std::chrono::seconds window_;
  std::size_t maxKeys_;
  // Failure times per key, appended in call order; prune assumes the front is the oldest.
  std::unordered_map<std::string, std::deque<Clock::time_point>> failures_;
  std::mutex mutex_;
};

}  // namespace veltori::account
