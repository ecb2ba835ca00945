// Reading the process environment and the user's folders.
//
// Thread-safety: reads only; the environment itself is shared process state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quenvar::google_oauth {

// The variable's value when it is set and valid UTF-8; an empty value counts
// as set.
std::optional<std::string> env_text(const char* name);

// $HOME when set and not empty, else the account's home from the password
// database; nothing when neither is known.
std::optional<std::filesystem::path> home_dir();

}  // namespace quenvar::google_oauth
