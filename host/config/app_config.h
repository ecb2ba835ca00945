// The application configuration, fixed at build time: identity, the windows,
// which framework commands each window's page may call, and the update check.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/window_options.h"

namespace quenvar::config {

inline constexpr const char* kProductName = "Quenvar";
inline constexpr const char* kVersion = "0.1.1";
inline constexpr const char* kIdentifier = "com.orvadel.quenvar";
inline constexpr const char* kPackageName = "quenvar";
inline constexpr const char* kPackageDescription =
    "Quenvar - A lightning-fast, privacy-first AI assistant that works seamlessly during "
    "meetings, interviews, and conversations without anyone knowing.";

// Framework commands a window's page may call, and the address schemes its
// opener may open. Host commands of the registry are open to every window.
struct Grant {
  std::set<std::string> commands;
  std::vector<std::string> opener_scope;  // glob patterns such as "https://*"
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // minisign public key file, Base64
};

struct AppConfig {
  std::vector<platform::WindowOptions> windows;      // created at start-up
  std::map<std::string, Grant, std::less<>> grants;  // by window label
  UpdaterSettings updater;
};

// The configuration as built, with the updater's endpoint and key taken from
// QUENVAR_UPDATE_ENDPOINT and QUENVAR_UPDATE_PUBKEY when those are set.
const AppConfig& app_config();

// Settings of the windows opened on demand.
platform::WindowOptions auth_window_options();
platform::WindowOptions settings_window_options();

// $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
std::filesystem::path app_data_dir();

// The folder that held the host's CMakeLists.txt when this executable was
// built; QUENVAR_HOST_SOURCE_DIR overrides it for an installed copy.
std::filesystem::path host_source_dir();

}  // namespace quenvar::config
