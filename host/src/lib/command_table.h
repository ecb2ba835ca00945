// The host's command registry, assembled from every module's commands.
#pragma once

#include "lib/registry/registry.h"

namespace quenvar {

// Every host command the pages and `quenvar call` may run.
Registry build_registry();

}  // namespace quenvar
