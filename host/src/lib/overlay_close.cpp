/*
 * Decides what a window's close request does and supplies the default process exit used when the
 * overlay closes.
 */
#include "lib/overlay_close.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace quenvar {

void exit_now(int status) {
  std::cout.flush();
  std::cerr.flush();
  // fflush(nullptr) flushes every C stdio output stream, which _exit would otherwise drop.
  std::fflush(nullptr);
  _exit(status);
}

platform::CloseDecision handle_close_request(std::string_view label, SidecarSlot& slot,
                                             const ExitProcess& exit_process) {
  if (label == "settings" || label == "auth") return platform::CloseDecision::kAllow;
  // take empties the slot whether or not a child was stored.
  if (auto child = slot.take()) child->kill();
  exit_process(0);
  return platform::CloseDecision::kCancel;
}

}  // namespace quenvar
