// The one-shot HTTP listener on 127.0.0.1 that receives the browser's
// redirect. Sockets are closed when their owner goes, on every path, and are
// never inherited by child processes (the browser is one).
//
// Thread-safety: each object is used by one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fd.h"
#include "base/result.h"

namespace quenvar::google_oauth {

// The browser's connection.
class RedirectConnection {
 public:
  explicit RedirectConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  // A failure to set the timeout is ignored: the read then waits unbounded.
  void set_read_timeout(std::chrono::milliseconds timeout);
  // One read into a zero-filled buffer of `capacity` bytes; the bytes read
  // (none when the peer closed without sending). Fails with the system's text,
  // also when the read timeout passes.
  Result<std::vector<char>> read_once(std::size_t capacity);
  // Sends the whole text; errors are ignored (the browser may have gone).
  void write_ignoring_errors(std::string_view text);

 private:
  UniqueFd fd_;
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1:port (0: the system picks a free port) and listens.
  static Result<LoopbackListener> bind(std::uint16_t port);

  Result<> set_blocking();
  Result<std::uint16_t> local_port() const;
  // Waits for one connection until the deadline. Nothing when the deadline
  // passes first; the system's text when accepting fails.
  Result<std::optional<RedirectConnection>> accept_until(
      std::chrono::steady_clock::time_point deadline);

 private:
  explicit LoopbackListener(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace quenvar::google_oauth
