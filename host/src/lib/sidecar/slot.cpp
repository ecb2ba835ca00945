/*
 * Keeps one child pid behind a mutex; take empties the slot, so only one caller gets the handle.
 */
#include "lib/sidecar/slot.h"

#include <csignal>

namespace quenvar {

void SidecarChild::kill() const { (void)::kill(pid_, SIGKILL); }

void SidecarSlot::store(SidecarChild child) {
  std::lock_guard lock(mutex_);
  child_ = child;
}

std::optional<SidecarChild> SidecarSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(child_, std::nullopt);
}

}  // namespace quenvar
