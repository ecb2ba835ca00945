// Reading the process environment as text.
//
// Thread-safety: reads only; the environment itself is shared process state.
#pragma once

#include <optional>
#include <string>

namespace quenvar::google_oauth {

// The variable's value when it is set, not empty and valid UTF-8: a value
// that cannot be passed on to JSON or a URL counts as not given.
std::optional<std::string> env_text(const char* name);

}  // namespace quenvar::google_oauth
