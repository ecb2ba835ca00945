// The page's commands for recording what the computer plays. The webview
// lists PulseAudio's sources but leaves out the monitors of the sinks, so the
// host adds, on request, a plain source that remaps the default sink's
// monitor (meeting_sources.h); the page then finds it among its audio inputs
// by its label.
#pragma once

#include <memory>
#include <vector>

#include "lib/meeting_sources.h"
#include "registry/registry.h"

namespace quenvar {

// open_meeting_audio: adds the source (once; again after it was closed) and
// answers {label}; later moves of it reach the caller's window as the
// "meeting-audio" event, {label} or {problem}. close_meeting_audio: removes
// the source this process added, and only that, or says why it could not.
// Both granted to the overlay only: they change the user's sound server.
std::vector<Command> meeting_audio_commands(const std::shared_ptr<MeetingSources>& sources);

}  // namespace quenvar
