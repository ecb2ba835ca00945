/*
 * Sets each pause from the restarts still inside the sliding window; only granted restarts are
 * recorded.
 */
#include "lib/sidecar/restart_budget.h"

#include <algorithm>

namespace quenvar {

std::optional<std::chrono::milliseconds> RestartBudget::next(Clock::time_point now) {
  while (!restarts_.empty() && now - restarts_.front() >= limits_.window) restarts_.pop_front();
  if (static_cast<int>(restarts_.size()) >= limits_.max_restarts) return std::nullopt;
  // For example, with two restarts in the window the pause is 250 ms × 4 = 1000 ms, capped at
  // max_delay.
  auto delay = limits_.first_delay * (1 << restarts_.size());
  restarts_.push_back(now);
  return std::min<std::chrono::milliseconds>(delay, limits_.max_delay);
}

}  // namespace quenvar
