/*
 * Builds the host's single command registry by collecting each module's command list and adding
 * the commands one at a time. A command the registry refuses is logged and dropped, so building
 * the registry never fails. The shared parts (secret store, sidecar token and proof key, meeting
 * sources) go only to the modules that take them. The same secret store reaches both the Google
 * commands and the secret commands.
 */
#include "lib/command_table.h"

#include "base/log.h"
#include "config/app_config.h"
#include "file_storage/commands.h"
#include "google_oauth/commands.h"
#include "lib/app_commands.h"
#include "lib/avatar_image.h"
#include "lib/call_watch.h"
#include "lib/conversation_export.h"
#include "lib/meeting_audio.h"
#include "lib/meeting_records.h"
#include "lib/page_settings.h"
#include "lib/screen_capture.h"
#include "lib/window_commands.h"
#include "secrets/keyring_or_file_store.h"
#include "secrets/secret_commands.h"

namespace quenvar {

std::shared_ptr<secrets::SecretStore> default_secret_store() {
  return secrets::open_secret_store({.data_dir = config::app_data_dir()});
}

Registry build_registry(const RegistryParts& parts) {
  Registry registry;
  auto add_all = [&registry](std::vector<Command> commands) {
    for (Command& command : commands) {
      // A refused command is logged and skipped, and the commands after it still register.
      if (auto added = registry.add(std::move(command)); !added) log_error(added.error());
    }
  };
  // These modules' command lists take none of the shared parts.
  for (auto* group : {app_commands, conversation_export_commands, window_commands,
                      file_storage::file_storage_commands}) {
    add_all(group());
  }
  add_all(google_oauth::google_commands(parts.secrets));
  add_all(page_settings_commands(parts.sidecar_token, parts.sidecar_proof_key));
  add_all(screen_capture_commands());
  add_all(avatar_image_commands());
  add_all(meeting_audio_commands(parts.meeting_sources));
  add_all(meeting_call_commands());
  add_all(meeting_record_commands());
  add_all(secrets::secret_commands(parts.secrets));
  return registry;
}

}  // namespace quenvar
