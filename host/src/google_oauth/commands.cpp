#include "google_oauth/commands.h"

#include "base/json.h"
#include "google_oauth/connect_flow.h"
#include "google_oauth/token_store.h"

namespace quenvar::google_oauth {

std::vector<quenvar::Command> google_commands() {
  std::vector<Command> commands;
  commands.push_back({
      .name = "is_google_connected",
      .args = {},
      .mode = RunMode::kImmediate,
      .body = [](const Args&, CommandContext&) -> Result<Json> {
        return Json(is_google_connected());
      },
  });
  commands.push_back({
      .name = "connect_google_suite",
      .args = {},
      .mode = RunMode::kTask,
      .body = [](const Args&, CommandContext&) -> Result<Json> {
        return as_json(connect_google(default_connect_options()));
      },
  });
  commands.push_back({
      .name = "disconnect_google_suite",
      .args = {},
      // The revoke request may wait for Google for seconds: never on the UI
      // thread, where it would freeze every window.
      .mode = RunMode::kTask,
      .body = [](const Args&, CommandContext&) -> Result<Json> {
        return as_json(disconnect_google_suite());
      },
  });
  return commands;
}

}  // namespace quenvar::google_oauth
