// The host's command registry, assembled from every module's commands.
#pragma once

#include <string>

#include "lib/registry/registry.h"

namespace quenvar {

// Every host command the pages and `quenvar call` may run. `sidecar_token` is
// the access token of the sidecar this process started (empty: none).
Registry build_registry(const std::string& sidecar_token = {});

}  // namespace quenvar
