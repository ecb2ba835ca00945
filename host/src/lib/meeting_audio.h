// Recording what the computer plays, for the meeting transcript. The webview
// lists PulseAudio's sources but leaves out the monitors of the sinks, so
// the host adds, on request, a plain source that remaps the default sink's
// monitor; the page then finds it among its audio inputs by its label.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/registry/registry.h"

namespace quenvar {

// The label the page finds the source by: it reads as a monitor.
inline constexpr std::string_view kMeetingSourceLabel = "Monitor of the sound output (Quenvar)";

// The `pactl load-module` arguments that remap `sink`'s monitor into a source
// named `source_name`; nullopt for a sink name that could break out of the
// module's argument syntax (PulseAudio's own names never do).
std::optional<std::vector<std::string>> remap_source_command(std::string_view sink,
                                                             std::string_view source_name);

// The ids of the modules in `pactl list short modules` output that added a
// meeting source for a process other than `own_pid` (one that quit while
// listening leaves its source behind), with that process's id.
std::vector<std::pair<std::string, int>> leftover_meeting_modules(std::string_view listing,
                                                                  int own_pid);

// open_meeting_audio: adds the source (once per process; again after it was
// closed) and answers {label}. close_meeting_audio: removes the sources this
// process added, and only those. Both granted to the overlay only: they
// change the user's sound server.
std::vector<Command> meeting_audio_commands();

}  // namespace quenvar
