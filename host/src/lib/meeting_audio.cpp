/*
 * Provides the two meeting audio commands over a shared MeetingSources. Opening adds the remapped
 * source and turns its later moves and losses into events for the calling window. Closing removes
 * the source. Both run as tasks and require a grant.
 */
#include "lib/meeting_audio.h"

#include <string>
#include <utility>

#include "platform/application.h"

namespace quenvar {

namespace {

constexpr const char* kMovedEvent = "meeting-audio";

Result<Json> open_source(MeetingSources& sources, CommandContext& context) {
  platform::Application& app = context.app;
  // A call without a caller window sends its events to "main".
  std::string window = context.caller.empty() ? "main" : context.caller;
  auto label = sources.open({
      .moved =
          [&app, window](const std::string& moved) {
            app.deliver_event(window, kMovedEvent, Json{{"label", moved}});
          },
      .lost =
          [&app, window](const std::string& why) {
            app.deliver_event(window, kMovedEvent, Json{{"problem", why}});
          },
  });
  if (!label) return fail(label.error());
  return Json{{"label", *label}};
}

}  // namespace

std::vector<Command> meeting_audio_commands(const std::shared_ptr<MeetingSources>& sources) {
  return {
      {.name = "open_meeting_audio",
       .mode = RunMode::kTask,
       .body = [sources](const Args&,
                         CommandContext& context) { return open_source(*sources, context); },
       .needs_grant = true},
      {.name = "close_meeting_audio",
       .mode = RunMode::kTask,
       .body = [sources](const Args&, CommandContext&) -> Result<Json> {
         if (auto closed = sources->close(); !closed) return fail(closed.error());
         // A successful close answers JSON null.
         return Json(nullptr);
       },
       .needs_grant = true},
  };
}

}  // namespace quenvar
