// How soon, and whether, a stopped sidecar is started again: a short pause
// that doubles with each stop in the window, and no more than a few restarts
// in it, so a sidecar that cannot stay up does not spin.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace quenvar {

struct RestartLimits {
  int max_restarts = 5;
  std::chrono::milliseconds window{std::chrono::minutes(1)};
  std::chrono::milliseconds first_delay{250};
  std::chrono::milliseconds max_delay{4000};
};

class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RestartBudget(RestartLimits limits = {}) : limits_(limits) {}

  // Counts a restart at `now` and answers the pause before it, or nothing
  // when the window already holds the most restarts it allows.
  std::optional<std::chrono::milliseconds> next(Clock::time_point now);

  // Restarts counted in the window ending at the last call of next().
  int recent() const { return static_cast<int>(restarts_.size()); }
  const RestartLimits& limits() const { return limits_; }

 private:
  RestartLimits limits_;
  std::deque<Clock::time_point> restarts_;
};

}  // namespace quenvar
