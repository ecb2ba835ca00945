// Per-window permission checks for framework commands. Deny by default: a
// window without a grant, or a command outside it, is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/app_config.h"

namespace quenvar::platform {

bool is_granted(const AppConfig& config, std::string_view label, std::string_view command);

// True when the address matches one of the grant's opener patterns ("*"
// matches any run of characters). The scheme is compared case-insensitively.
bool opener_allows(const Grant& grant, std::string_view address);

// The text of a refused call.
std::string not_allowed_error(std::string_view command, std::string_view label);

}  // namespace quenvar::platform
