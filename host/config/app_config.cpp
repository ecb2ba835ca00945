/*
 * Builds the application's configuration once and hands out window settings and paths. build()
 * fills a platform AppConfig with the identity constants, the overlay window, a command grant per
 * window label and the updater settings. app_config() keeps that result in a function-local
 * static, so the update endpoint and key variables are read on the first call only, and later
 * changes to them are ignored. The auth and settings windows are opened on demand, so their
 * options are returned separately instead of being listed in config.windows. The path helpers read
 * the environment or /proc again on every call.
 */
#include "config/app_config.h"

#include "base/env.h"

namespace quenvar::config {

using platform::AppConfig;
using platform::Grant;

namespace {

// Latest-release record of the product's source repository.
constexpr const char* kDefaultUpdateEndpoint =
    "https://api.github.com/repos/orvadel/quenvar/releases/latest";
// Base64 of the two-line minisign public key file that signs release archives.
constexpr const char* kDefaultUpdatePubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDhFMjFBNkQ0QjlDMDUzRjcKUldUM1U4QzUx"
    "S1loamdUT3lwcHBweXVkZVR4RTF3MThkdHVPRWkyMXMwSVVvRk1EMC8vdmtrRUoK";

// The overlay starts as a 700x54 strip: transparent, undecorated and not taking focus when
// created. It is the only window listed at start, and its label "main" is the key its grant is
// stored under.
platform::WindowOptions overlay_window_options() {
  return {
      .label = "main",
      .title = "Quenvar - AI Assistant",
      .page = "/",
      .size = {700, 54},
      .resizable = false,
      .decorations = false,
      .always_on_top = false,
      .transparent = true,
      .visible_on_all_workspaces = true,
      .focus_on_create = false,
      .visible = true,
      .center = false,
      .shadow = true,
  };
}

// Commands the main page may call by name: framework queries and events plus the host commands for
// the sidecar, capture, meeting audio and secrets. opener_scope limits opener.open_url to mail,
// phone and http(s) links.
Grant overlay_grant() {
  return {
      .commands =
          {
              // application information
              "app.name",
              "app.version",
              "app.identifier",
              "app.framework_version",
              // window queries
              "window.list",
              "window.title",
              "window.inner_size",
              "window.outer_size",
              "window.outer_position",
              "window.scale_factor",
              "window.is_visible",
              "window.is_focused",
              "window.primary_monitor",
              "window.monitors",
              // webview queries
              "webview.list",
              "webview.size",
              // path operations
              "path.basename",
              "path.dirname",
              "path.extname",
              "path.join",
              "path.normalize",
              "path.resolve",
              "path.is_absolute",
              // events
              "event.listen",
              "event.unlisten",
              "event.emit",
              "event.emit_to",
              // opener and updater
              "opener.open_url",
              "updater.check",
              // host commands kept to the windows that talk to the sidecar
              "get_sidecar_token",
              "get_sidecar_proof_key",
              "capture_screen",
              "open_meeting_audio",
              "close_meeting_audio",
              "list_meeting_calls",
              "read_secret",
              "store_secret",
              "delete_secret",
              "secret_storage",
          },
      .opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
}

AppConfig build() {
  AppConfig config;
  config.identity = {.product_name = kProductName,
                     .package_name = kPackageName,
                     .version = kVersion,
                     .identifier = kIdentifier};
  config.windows = {overlay_window_options()};
  config.grants.emplace("main", overlay_grant());
  // The auth page may only use events. The settings page gets the sidecar token and key, the
  // avatar fetch and secret storage, and none of the window or path queries.
  config.grants.emplace("auth",
                        Grant{.commands = {"event.listen", "event.unlisten", "event.emit"}});
  config.grants.emplace(
      "settings",
      Grant{.commands = {"get_sidecar_token", "get_sidecar_proof_key", "fetch_avatar",
                         "read_secret", "store_secret", "delete_secret", "secret_storage"}});
  // Each variable overrides its own default independently of the other. The endpoint list always
  // holds exactly one entry.
  config.updater = {
      .endpoints = {env_value("QUENVAR_UPDATE_ENDPOINT").value_or(kDefaultUpdateEndpoint)},
      .pubkey = env_value("QUENVAR_UPDATE_PUBKEY").value_or(kDefaultUpdatePubkey),
  };
  return config;
}

}  // namespace

const AppConfig& app_config() {
  // Initialization of a function-local static is thread-safe, so concurrent first calls still
  // build only once.
  static const AppConfig config = build();
  return config;
}

platform::WindowOptions auth_window_options() {
  return {
      .label = "auth",
      .title = "Quenvar - Sign In",
      .page = "/auth",
      .size = {480, 640},
      .min_size = platform::LogicalSize{480, 640},
      .max_size = platform::LogicalSize{480, 640},
      .resizable = false,
      .decorations = true,
      .always_on_top = true,
      .center = true,
  };
}

platform::WindowOptions settings_window_options() {
  return {
      .label = "settings",
      .title = "Quenvar - Advanced Settings",
      .page = "/settings",
      .size = {1024, 768},
      .min_size = platform::LogicalSize{800, 600},
      .resizable = true,
      .decorations = true,
      .always_on_top = false,
      .center = true,
  };
}

std::filesystem::path app_data_dir() {
  // Without any home the root's place still keeps the path absolute.
  return xdg_data_home().value_or("/.local/share") / kIdentifier;
}

std::filesystem::path host_source_dir() {
  // The environment value, when present, takes precedence over the folder recorded at build time.
  return env_value("QUENVAR_HOST_SOURCE_DIR").value_or(QUENVAR_BUILD_HOST_SOURCE_DIR);
}

bool host_source_dir_from_environment() { return env_value("QUENVAR_HOST_SOURCE_DIR").has_value(); }

std::optional<std::filesystem::path> installed_sidecar_dir() {
  std::error_code error;
  // For /usr/bin/quenvar the candidate is /usr/lib/quenvar/sidecar. The error_code overloads turn
  // an unreadable link or a failed check into nothing instead of a throw.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  std::filesystem::path dir = exe.parent_path().parent_path() / "lib" / kPackageName / "sidecar";
  // The folder counts only when dist/server.js inside it is a regular file.
  if (!std::filesystem::is_regular_file(dir / "dist" / "server.js", error)) return std::nullopt;
  return dir;
}

}  // namespace quenvar::config
