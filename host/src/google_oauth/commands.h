// The Google Workspace connection's host commands: `connect_google_suite`
// (blocking: the dispatcher runs it on a worker thread while the flow waits
// for the browser), `is_google_connected` and `disconnect_google_suite`
// (immediate; disconnect's revocation request is bounded by kHttpTimeout).
#pragma once

#include <vector>

#include "lib/registry/registry.h"

namespace quenvar::google_oauth {

std::vector<quenvar::Command> google_commands();

}  // namespace quenvar::google_oauth
