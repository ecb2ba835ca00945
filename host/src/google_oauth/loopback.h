// The HTTP listener on 127.0.0.1 that receives the browser's redirect
// (redirect_wait.h serves it). Sockets are closed when their owner goes, on every path, and are
// never inherited by child processes (the browser is one).
//
// Thread-safety: each object is used by one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"

namespace quenvar::google_oauth {

// A connection to the listener, answered once its request has been read.
class RedirectConnection {
 public:
  explicit RedirectConnection(UniqueFd fd) : fd_(std::move(fd)) {}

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
  // For poll(2).
  int fd() const { return fd_.get(); }
  // Takes one waiting connection, non-blocking itself; the system's text when
  // that fails.
  Result<UniqueFd> accept_connection();

 private:
  explicit LoopbackListener(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace quenvar::google_oauth
