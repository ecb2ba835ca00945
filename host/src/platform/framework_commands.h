// The framework's own commands: application, window and webview queries, path
// operations, app-wide events, the opener and the update check. Unlike host
// commands they are granted per window (see grants.h); the dispatcher checks
// the grant before any of them runs.
#pragma once

#include "platform/app_config.h"
#include "platform/application.h"
#include "platform/event_hub.h"
#include "registry/registry.h"

namespace quenvar::platform {

// The bodies keep references to the services; they must outlive the table.
Registry framework_commands(EventHub& events, const AppConfig& config);

}  // namespace quenvar::platform
