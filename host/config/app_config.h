// The application configuration, fixed at build time: identity, the windows,
// which framework commands each window's page may call, and the update check.
// The records are the webview layer's (platform/app_config.h); this fills them in.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/app_config.h"

namespace quenvar::config {

inline constexpr const char* kProductName = "Quenvar";
inline constexpr const char* kVersion = QUENVAR_VERSION;  // project() in host/CMakeLists.txt
inline constexpr const char* kIdentifier = "com.orvadel.quenvar";
inline constexpr const char* kPackageName = "quenvar";

// The configuration as built, with the updater's endpoint and key taken from
// QUENVAR_UPDATE_ENDPOINT and QUENVAR_UPDATE_PUBKEY when those are set.
const platform::AppConfig& app_config();

// Settings of the windows opened on demand.
platform::WindowOptions auth_window_options();
platform::WindowOptions settings_window_options();

// $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
std::filesystem::path app_data_dir();

// The folder that held the host's CMakeLists.txt when this executable was
// built; QUENVAR_HOST_SOURCE_DIR overrides it.
std::filesystem::path host_source_dir();

// True when QUENVAR_HOST_SOURCE_DIR names the host source folder.
bool host_source_dir_from_environment();

// For an installed copy (<prefix>/bin/quenvar): <prefix>/lib/quenvar/sidecar
// when it holds a built sidecar; otherwise nothing.
std::optional<std::filesystem::path> installed_sidecar_dir();

}  // namespace quenvar::config
