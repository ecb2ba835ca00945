// The process environment and the user's base folders.
//
// One rule for every variable: set but empty is the same as unset, so
// `NAME= quenvar` turns a setting off rather than pointing it at "".
//
// Thread-safety: reads only; the environment itself is shared process state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quenvar {

// The variable's value; nothing when it is unset or empty.
std::optional<std::string> env_value(const char* name);

// The user's home: $HOME when it is an absolute path, else the account's
// entry in the password database; nothing when neither is known.
std::optional<std::filesystem::path> home_dir();

// The XDG base folders. An XDG variable counts only when it is an absolute
// path; otherwise the standard place under home_dir(). Nothing when the home
// is unknown too, so no caller ends up under the working folder.
std::optional<std::filesystem::path> xdg_config_home();
std::optional<std::filesystem::path> xdg_data_home();
std::optional<std::filesystem::path> xdg_cache_home();
// $XDG_RUNTIME_DIR has no standard fallback; nothing when it is unusable.
std::optional<std::filesystem::path> xdg_runtime_dir();

}  // namespace quenvar
