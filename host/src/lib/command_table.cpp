#include "lib/command_table.h"

#include "base/log.h"
#include "file_storage/commands.h"
#include "google_oauth/commands.h"
#include "lib/app_commands.h"
#include "lib/avatar_image.h"
#include "lib/conversation_export.h"
#include "lib/meeting_audio.h"
#include "lib/page_settings.h"
#include "lib/screen_capture.h"
#include "lib/window_commands.h"

namespace quenvar {

Registry build_registry(const std::string& sidecar_token,
                        const std::shared_ptr<MeetingSources>& meeting_sources) {
  Registry registry;
  auto add_all = [&registry](std::vector<Command> commands) {
    for (Command& command : commands) {
      if (auto added = registry.add(std::move(command)); !added) log_error(added.error());
    }
  };
  for (auto* group : {app_commands, conversation_export_commands, window_commands,
                      file_storage::file_storage_commands, google_oauth::google_commands}) {
    add_all(group());
  }
  add_all(page_settings_commands(sidecar_token));
  add_all(screen_capture_commands());
  add_all(avatar_image_commands());
  add_all(meeting_audio_commands(meeting_sources));
  return registry;
}

}  // namespace quenvar
