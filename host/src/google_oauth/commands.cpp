#include "google_oauth/commands.h"

#include "base/json.h"
#include "google_oauth/connect_flow.h"
#include "google_oauth/token_store.h"

namespace quenvar::google_oauth {

std::vector<quenvar::Command> google_commands(const std::shared_ptr<secrets::SecretStore>& store) {
  std::vector<Command> commands;
  commands.push_back({
      .name = "is_google_connected",
      .args = {},
      // The answer is read from the store each time rather than cached: the
      // page's secret commands can change the same entry, and a cache would
      // still need its first read made off the UI thread.
      .mode = RunMode::kTask,
      .body = [store](const Args&, CommandContext&) -> Result<Json> {
        return Json(is_google_connected(*store));
      },
  });
  commands.push_back({
      .name = "connect_google_suite",
      .args = {},
      .mode = RunMode::kTask,
      .body = [store](const Args&, CommandContext&) -> Result<Json> {
        return as_json(connect_google(*store, default_connect_options()));
      },
  });
  commands.push_back({
      .name = "disconnect_google_suite",
      .args = {},
      .mode = RunMode::kTask,
      .body = [store](const Args&, CommandContext&) -> Result<Json> {
        return as_json(disconnect_google_suite(*store));
      },
  });
  return commands;
}

}  // namespace quenvar::google_oauth
