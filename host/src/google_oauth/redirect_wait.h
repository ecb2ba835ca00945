// Waiting on the loopback listener for the browser that this flow sent to
// Google. Every local user can connect to 127.0.0.1, so a connection counts
// only when its request carries the flow's state: any other request is
// answered 400 and the wait goes on, a connection that sends no request line
// in time is closed, and only a few are served at once (the rest wait in the
// listener's queue, first come first served).
//
// Thread-safety: blocks the calling thread; uses nothing shared.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "google_oauth/loopback.h"

namespace quenvar::google_oauth {

struct RedirectWaitLimits {
  std::chrono::steady_clock::time_point deadline;
  // How long one connection may take to send its request line.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(10)};
  std::size_t max_open = 8;
};

// The request that carried the state: its first line, and its connection
// (blocking again), left open for the flow's answer.
struct StatefulRequest {
  RedirectConnection connection;
  std::string first_line;
};

// The browser's request, or nothing when the deadline passes first. Fails
// with the system's text only when the listener itself fails.
Result<std::optional<StatefulRequest>> wait_for_redirect(LoopbackListener& listener,
                                                         std::string_view state,
                                                         const RedirectWaitLimits& limits);

}  // namespace quenvar::google_oauth
