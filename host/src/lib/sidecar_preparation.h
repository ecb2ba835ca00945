// Getting the sidecar ready without holding up the overlay. Node.js is
// checked at once: a missing or old one leaves the sidecar unavailable, with
// what to do, and the app running. Installing, building and starting then run
// on a worker thread, each step on the status board, until the sidecar
// listens.
#pragma once

#include <string>

#include "lib/sidecar/slot.h"
#include "lib/sidecar/status.h"
#include "lib/sidecar/supervisor.h"
#include "platform/application.h"

namespace quenvar {

// `slot` and `status` must outlive the application's tasks.
void prepare_sidecar(platform::Application& app, const SidecarLocation& location,
                     SidecarSlot& slot, const std::string& token, SidecarStatusBoard& status);

}  // namespace quenvar
