// Keeps the agent sidecar answering on 127.0.0.1:8765 while the app runs.
//
// The supervisor's own thread prepares the sidecar (checks Node.js, installs
// and builds it when needed), spawns it and then watches it: it sees the
// process end at once, and asks it a ping every few seconds so that a hung
// one is found too. A sidecar that stops is logged with its exit status and
// last output lines and started again after a short pause, up to a few times
// a minute. The thread lives as long as the supervisor, so the sidecar's
// parent-death signal (tied to the thread that spawned it) fires only when
// supervision ends or the process dies, however it dies.
//
// A listener already on the port is used when it is a sidecar of this user
// that takes our token; any other holder is named to the user, and the
// sidecar starts as soon as the port is free.
//
// Every change reaches the status board, which the overlay shows. The child is
// kept in the sidecar slot: whoever takes it out (the overlay's close handler)
// ends it on purpose, and the supervisor lets it go instead of restarting it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/fd.h"
#include "lib/sidecar/launch.h"
#include "lib/sidecar/output_relay.h"
#include "lib/sidecar/restart_budget.h"
#include "lib/sidecar/slot.h"
#include "lib/sidecar/status.h"

namespace quenvar {

struct SupervisorOptions {
  SidecarLocation location;
  // The Node.js program that runs it (LaunchOptions::node).
  std::string node = "node";
  int port = kSidecarPort;
  std::string token;
  // Handed to the sidecar it starts (LaunchOptions::proof_key).
  std::string proof_key;
  // What keeps Node.js from running the sidecar, if anything (node_check.h).
  std::function<std::optional<std::string>()> node_problem;
  std::chrono::milliseconds ping_interval{5000};
  std::chrono::seconds ping_timeout{2};
  // Pings missed in a row before a running sidecar counts as hung.
  int missed_pings_allowed = 3;
  std::chrono::milliseconds listen_timeout{20000};
  // How often a port held by another program is looked at again.
  std::chrono::milliseconds busy_port_recheck{2000};
  RestartLimits restarts;
};

class SidecarSupervisor {
 public:
  // `slot` and `status` must outlive the supervisor.
  SidecarSupervisor(SupervisorOptions options, SidecarSlot& slot, SidecarStatusBoard& status);
  SidecarSupervisor(const SidecarSupervisor&) = delete;
  SidecarSupervisor& operator=(const SidecarSupervisor&) = delete;
  ~SidecarSupervisor();

  // Starts supervising on the supervisor's thread; returns at once.
  void start();
  // Ends supervision: the sidecar it started is killed and the thread joined.
  // Waits for an npm run in progress to end.
  void stop();

 private:
  class Child;
  enum class Wake { kStop, kChildExited, kTimeout };
  enum class Ending { kStop, kExited, kHung, kNeverListened };

  static std::optional<Ending> ending_of(Wake wake);
  void run();
  // Until the port is free (true) or holds a sidecar of ours (false); nothing
  // when supervision stops meanwhile.
  std::optional<bool> wait_for_port(bool restarting);
  Ending watch_until_it_ends(Child* child);
  // Nothing once the sidecar answers; else why it never did.
  std::optional<Ending> wait_until_listening(Child& child);
  Wake wait(Child* child, std::chrono::milliseconds timeout);
  void report_end(Ending ending, const Child* child);
  void set_status(const SidecarStatus& status);
  void unavailable(const std::string& why);

  SupervisorOptions options_;
  SidecarSlot& slot_;
  SidecarStatusBoard& status_;
  RestartBudget budget_;
  std::shared_ptr<RecentLines> recent_output_ = std::make_shared<RecentLines>(20);
  UniqueFd wake_fd_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace quenvar
