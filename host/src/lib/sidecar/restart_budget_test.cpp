#include "lib/sidecar/restart_budget.h"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RestartBudget, DoublesThePauseAndStopsAtTheLimitUntilTheWindowMovesOn) {
  RestartBudget budget({.max_restarts = 4,
                        .window = seconds(60),
                        .first_delay = milliseconds(250),
                        .max_delay = milliseconds(1000)});
  auto start = RestartBudget::Clock::time_point{} + seconds(1000);
  std::vector<std::optional<milliseconds>> delays;
  for (int i = 0; i < 5; ++i) delays.push_back(budget.next(start + seconds(i)));
  EXPECT_EQ(delays, (std::vector<std::optional<milliseconds>>{milliseconds(250), milliseconds(500),
                                                              milliseconds(1000),
                                                              milliseconds(1000), std::nullopt}));
  EXPECT_EQ(budget.recent(), 4);
  // A minute after the first restart, one more is allowed, with a long pause
  // since three are still in the window.
  EXPECT_EQ(budget.next(start + seconds(60)), milliseconds(1000));
  // Long after the last stop, the pause is short again.
  EXPECT_EQ(budget.next(start + seconds(600)), milliseconds(250));
}

}  // namespace
}  // namespace quenvar
