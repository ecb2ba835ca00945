// The sidecar slot: the one value the host keeps in memory, the handle of the
// agent sidecar's child process when the host started one.
//
// Thread-safety: all methods lock the slot's mutex, and hold it only for the
// store or take itself.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <utility>

namespace quenvar {

// A started child process. Copyable: it is only the process id; nobody waits
// for the child through it.
class SidecarChild {
 public:
  explicit SidecarChild(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }
  // Sends SIGKILL; errors (e.g. the child is already gone) are ignored.
  void kill() const;

 private:
  pid_t pid_;
};

class SidecarSlot {
 public:
  // Replaces (without killing) any handle already there.
  void store(SidecarChild child);
  // Empties the slot and returns what it held.
  std::optional<SidecarChild> take();

 private:
  std::mutex mutex_;
  std::optional<SidecarChild> child_;
};

}  // namespace quenvar
