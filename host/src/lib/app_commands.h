// Host commands about the application itself and the calling window:
// `greet`, `get_app_version`, `set_window_height`.
#pragma once

#include <string>
#include <vector>

#include "registry/registry.h"

namespace quenvar {

std::string greeting(const std::string& name);
std::vector<Command> app_commands();

}  // namespace quenvar
