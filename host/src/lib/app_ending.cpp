/*
 * Ends the app by giving back the meeting's sound source and the sidecar, then calling the exit
 * function. Close requests from the settings and auth windows skip all of this and are simply
 * allowed.
 */
#include "lib/app_ending.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "base/log.h"

namespace quenvar {

void exit_now(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

void end_app(const AppHoldings& holdings, int status, const ExitProcess& exit_process) {
  if (auto closed = holdings.meeting_sources.close(); !closed) {
    log_error("[meeting] " + closed.error());
  }
  if (auto child = holdings.sidecar.take()) child->kill();
  exit_process(status);
}

platform::CloseDecision handle_close_request(std::string_view label, const AppHoldings& holdings,
                                             const ExitProcess& exit_process) {
  if (label == "settings" || label == "auth") return platform::CloseDecision::kAllow;
  end_app(holdings, 0, exit_process);
  // The exit function has already run here, so the overlay is told not to close by itself.
  return platform::CloseDecision::kCancel;
}

}  // namespace quenvar
