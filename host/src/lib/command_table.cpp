#include "lib/command_table.h"

#include "base/log.h"
#include "file_storage/commands.h"
#include "google_oauth/commands.h"
#include "lib/app_commands.h"
#include "lib/conversation_export.h"
#include "lib/window_commands.h"

namespace quenvar {

Registry build_registry() {
  Registry registry;
  for (auto* group : {app_commands, conversation_export_commands, window_commands,
                      file_storage::file_storage_commands, google_oauth::google_commands}) {
    for (Command& command : group()) {
      if (auto added = registry.add(std::move(command)); !added) {
        log_error(added.error());
      }
    }
  }
  return registry;
}

}  // namespace quenvar
