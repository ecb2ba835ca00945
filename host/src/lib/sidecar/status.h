// How far the sidecar is from answering, as the overlay shows it: being
// prepared (installed, built, started: the current step; or started again
// after it stopped), ready, or unavailable (why, and what to do). Pages ask with
// `get_sidecar_status` and hear of each change as the "sidecar-status" event.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "base/json_fwd.h"
#include "registry/registry.h"

namespace quenvar {

struct SidecarStatus {
  enum class State { kPreparing, kReady, kUnavailable };
  State state = State::kPreparing;
  std::string step;         // while preparing
  std::string message;      // when unavailable
  bool restarting = false;  // preparing again after it stopped
};

// {"state": "preparing" | "ready" | "unavailable", "step", "message", "restarting"}
Json status_json(const SidecarStatus& status);

// Thread-safe: the sidecar is supervised on a thread of its own.
class SidecarStatusBoard {
 public:
  using Listener = std::function<void(const SidecarStatus&)>;
  explicit SidecarStatusBoard(Listener on_change = {}) : on_change_(std::move(on_change)) {}

  void set(const SidecarStatus& status);
  SidecarStatus current() const;

 private:
  mutable std::mutex mutex_;
  SidecarStatus status_;
  Listener on_change_;
};

// `get_sidecar_status`, answering the board's current status.
Command sidecar_status_command(const SidecarStatusBoard& board);

}  // namespace quenvar
