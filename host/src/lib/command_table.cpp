#include "lib/command_table.h"

#include <iostream>

#include "lib/app_commands.h"
#include "lib/auxiliary_windows.h"
#include "lib/conversation_export.h"
#ifdef QUENVAR_HAVE_file_storage
#include "file_storage/commands.h"
#endif
#ifdef QUENVAR_HAVE_google_oauth
#include "google_oauth/commands.h"
#endif

namespace quenvar {

Registry build_registry() {
  Registry registry;
  std::vector<std::vector<Command> (*)()> groups{app_commands, conversation_export_commands,
                                                 auxiliary_window_commands};
#ifdef QUENVAR_HAVE_file_storage
  groups.push_back(file_storage::file_storage_commands);
#endif
#ifdef QUENVAR_HAVE_google_oauth
  groups.push_back(google_oauth::google_commands);
#endif
  for (auto* group : groups) {
    for (Command& command : group()) {
      if (auto added = registry.add(std::move(command)); !added) {
        std::cerr << added.error() << std::endl;
      }
    }
  }
  return registry;
}

}  // namespace quenvar
