// The host commands of the context-file store (twelve, all run as tasks).
// Each call opens a fresh FileStorage; the commands of one table share the
// in-process lock around index updates.
#pragma once

#include <vector>

#include "registry/registry.h"

namespace quenvar::file_storage {

std::vector<quenvar::Command> file_storage_commands();

}  // namespace quenvar::file_storage
