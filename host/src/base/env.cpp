/*
 * Reads environment variables and derives the user's base folders from them. env_value treats
 * unset and empty alike; home_dir prefers an absolute $HOME and otherwise asks the password
 * database for the account's home. Each XDG folder takes its variable only when absolute, else a
 * fixed subfolder of home_dir, while xdg_runtime_dir has no fallback.
 */
#include "base/env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quenvar {

namespace {

std::optional<std::filesystem::path> absolute_env_path(const char* name) {
  auto value = env_value(name);
  // A value such as "relative/base" or "./base" is treated like an unset one.
  if (!value || !value->starts_with('/')) return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> home_from_password_database() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system sets no limit, and 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Also fails when the account has no entry or its home is missing or not absolute.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> xdg_folder(const char* name, const char* under_home) {
  if (auto configured = absolute_env_path(name)) return configured;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / under_home;
}

}  // namespace

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env_path("HOME")) return home;
  return home_from_password_database();
}

std::optional<std::filesystem::path> xdg_config_home() {
  return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> xdg_data_home() {
  return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> xdg_cache_home() {
  return xdg_folder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> xdg_runtime_dir() {
  return absolute_env_path("XDG_RUNTIME_DIR");
}

}  // namespace quenvar
