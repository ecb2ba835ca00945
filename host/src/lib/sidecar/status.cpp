/*
 * Turns the sidecar status into JSON, keeps the latest status for readers on other threads, and
 * serves it through get_sidecar_status. set stores the status under the lock, then tells the
 * listener.
 */
#include "lib/sidecar/status.h"

#include "base/json.h"

namespace quenvar {

Json status_json(const SidecarStatus& status) {
  const char* state = status.state == SidecarStatus::State::kReady         ? "ready"
                      : status.state == SidecarStatus::State::kUnavailable ? "unavailable"
                                                                           : "preparing";
  return Json{{"state", state},
              {"step", status.step},
              {"message", status.message},
              {"restarting", status.restarting}};
}

void SidecarStatusBoard::set(const SidecarStatus& status) {
  {
    std::scoped_lock lock(mutex_);
    status_ = status;
  }
  // The listener runs after the lock is released, so it can call current() without deadlocking.
  if (on_change_) on_change_(status);
}

SidecarStatus SidecarStatusBoard::current() const {
  std::scoped_lock lock(mutex_);
  return status_;
}

Command sidecar_status_command(const SidecarStatusBoard& board) {
  return {.name = "get_sidecar_status",
          .mode = RunMode::kImmediate,
          .body = [&board](const Args&, CommandContext&) -> Result<Json> {
            return status_json(board.current());
          }};
}

}  // namespace quenvar
