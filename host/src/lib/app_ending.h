// How the app ends on purpose: the overlay's close request, and the signals
// that ask a process to end (SIGTERM, SIGINT, SIGHUP). Either way it first
// gives back what it holds outside itself: the meeting's sound source and the
// sidecar it started. The sign-in and settings windows just close.
#pragma once

#include <functional>
#include <string_view>

#include "lib/meeting_sources.h"
#include "lib/sidecar/slot.h"
#include "platform/application.h"

namespace quenvar {

using ExitProcess = std::function<void(int status)>;

// Flushes the standard streams and ends the process at once, skipping static
// destructors (the toolkit is still running).
void exit_now(int status);

// What the app holds outside its own process.
struct AppHoldings {
  SidecarSlot& sidecar;
  MeetingSources& meeting_sources;
};

// Removes the meeting's sound source (a failure is logged: the process ends
// anyway), kills the sidecar and ends the process with `status`.
void end_app(const AppHoldings& holdings, int status, const ExitProcess& exit_process = exit_now);

platform::CloseDecision handle_close_request(std::string_view label, const AppHoldings& holdings,
                                             const ExitProcess& exit_process = exit_now);

}  // namespace quenvar
