/*
 * Reads a process variable through env_value and treats a value that is not valid UTF-8 as unset.
 */
#include "google_oauth/environment.h"

#include "base/env.h"
#include "base/utf8.h"

namespace quenvar::google_oauth {

std::optional<std::string> env_text(const char* name) {
  return env_value(name).and_then([](std::string value) -> std::optional<std::string> {
    if (!is_valid_utf8(value)) return std::nullopt;
    return value;
  });
}

}  // namespace quenvar::google_oauth
