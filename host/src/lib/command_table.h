// The host's command registry, assembled from every module's commands.
#pragma once

#include <memory>
#include <string>

#include "lib/meeting_sources.h"
#include "lib/registry/registry.h"

namespace quenvar {

// Every host command the pages and `quenvar call` may run. `sidecar_token` is
// the access token of the sidecar this process started (empty: none);
// `meeting_sources` the sound sources the meeting commands add, which the
// app's exit paths close.
Registry build_registry(
    const std::string& sidecar_token = {},
    const std::shared_ptr<MeetingSources>& meeting_sources = std::make_shared<MeetingSources>());

}  // namespace quenvar
