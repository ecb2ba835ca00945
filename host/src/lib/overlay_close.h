// What a window's close request does: the sign-in and settings windows just
// close; closing any other window (the overlay) stops the sidecar the host
// started and ends the process with status 0.
#pragma once

#include <functional>
#include <string_view>

#include "lib/sidecar/slot.h"
#include "platform/application.h"

namespace quenvar {

using ExitProcess = std::function<void(int status)>;

// Flushes the standard streams and ends the process at once, skipping static
// destructors (the toolkit is still running).
void exit_now(int status);

platform::CloseDecision handle_close_request(std::string_view label, SidecarSlot& slot,
                                             const ExitProcess& exit_process = exit_now);

}  // namespace quenvar
