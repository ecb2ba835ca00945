/*
 * Brings the sidecar on kSidecarPort to ready in a single pass, with no supervision afterwards. A
 * listener already on the port is reused, and a Node.js problem is reported at once. Otherwise
 * start_sidecar runs on an application task, its steps relayed as preparing. The status turns
 * ready once the port accepts connections.
 */
#include "lib/sidecar_preparation.h"

#include <chrono>
#include <thread>

#include "base/log.h"
#include "lib/sidecar/node_check.h"

namespace quenvar {

namespace {

using State = SidecarStatus::State;

// A started sidecar needs a moment before it accepts connections; questions
// wait for "ready", so it comes only once the port answers.
bool wait_until_listening(int port) {
  // Checks every 100 ms for up to 20 s, i.e. at most 200 checks.
  for (int waited_ms = 0; waited_ms < 20000; waited_ms += 100) {
    if (sidecar_port_in_use(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void unavailable(SidecarStatusBoard& status, const std::string& why) {
  log_error("[sidecar] " + why);
  status.set({.state = State::kUnavailable, .message = why});
}

}  // namespace

void prepare_sidecar(platform::Application& app, const SidecarLocation& location,
                     SidecarSlot& slot, const std::string& token, SidecarStatusBoard& status) {
  // Whoever already holds the port, the status goes straight to ready without a task.
  if (sidecar_port_in_use(kSidecarPort)) {
    (void)start_sidecar(location, slot, kSidecarPort, token);  // logs that it uses that one
    status.set({.state = State::kReady});
    return;
  }
  if (auto problem = check_node()) return unavailable(status, *problem);
  status.set({.state = State::kPreparing, .step = "Starting the assistant"});
  app.run_task(
      [location, token, &slot, &status] {
        auto started = start_sidecar(location, slot, kSidecarPort, token, [&](std::string_view step) {
          status.set({.state = State::kPreparing, .step = std::string(step)});
        });
        if (!started) return unavailable(status, started.error());
        if (!wait_until_listening(kSidecarPort)) {
          return unavailable(status, "The assistant did not start listening on port " +
                                         std::to_string(kSidecarPort) + ".");
        }
        log_info("[sidecar] Ready.");
        status.set({.state = State::kReady});
      },
      [] {});
}

}  // namespace quenvar
