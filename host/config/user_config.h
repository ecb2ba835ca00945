// The user's own settings file, $XDG_CONFIG_HOME/quenvar/config.json (default
// ~/.config/quenvar/config.json). Every key is optional:
//
//   {
//     "apiBases": {"openai": "...", "anthropic": "...", "xai": "...", "gemini": "..."},
//     "transcriptionApiBase": "...",
//     "voiceAssetBase": "...",
//     "accounts": {"url": "...", "key": "..."},
//     "updateFeed": "...",
//     "productSiteUrl": "...",
//     "sourceUrl": "...",
//     "globalShortcut": "<Ctrl><Alt>space"
//   }
//
// Each value stands for an environment variable (the table in user_config.cpp)
// and is applied as one at start-up, so that the pages (get_runtime_settings),
// the content policy and the sidecar (its environment) all see it; a variable
// already set in the environment wins.
//
// Nothing in the file can stop the assistant: only a regular file of at most
// kMaxConfigFileBytes is read, a value longer than kMaxConfigValueBytes or an
// address that is not http(s) is skipped on its own, and each problem is
// reported once on standard error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quenvar::config {

struct EnvSetting {
  std::string variable;
  std::string value;
};

// A key present in the file whose value was not used, and why
// ({"apiBases.openai", "must be an http or https address"}).
struct SkippedKey {
  std::string key;
  std::string why;
};

struct UserSettings {
  std::vector<EnvSetting> settings;
  std::vector<SkippedKey> skipped;
};

// Enough for any setting; a larger file is not one of ours.
inline constexpr std::size_t kMaxConfigFileBytes = 1024UL * 1024;
// Far below what one variable may hold when a child process starts (128 KiB).
inline constexpr std::size_t kMaxConfigValueBytes = 8192;

std::filesystem::path user_config_path();

// The settings a config file's text gives; fails with the parse error.
Result<UserSettings> user_settings_from_text(std::string_view text);

// Reads the user's config file, when there is one, and sets each variable the
// environment does not already set. A file that cannot be read or parsed is
// reported once, with its path and the reason, and changes nothing.
void apply_user_config();

}  // namespace quenvar::config
