// What the webview layer is made with: the windows created at start-up, the
// framework commands each window's page may call, and the update check. The
// application's configuration module fills these records in; this layer only
// reads them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/window_options.h"

namespace quenvar::platform {

// Framework commands a window's page may call, and the address schemes its
// opener may open. Host commands of the registry are open to every window,
// except those marked `needs_grant`, which must be listed here too.
struct Grant {
  std::set<std::string> commands;
  std::vector<std::string> opener_scope;  // glob patterns such as "https://*"
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // minisign public key file, Base64
};

// Who the application is, as its pages and a WebDriver see it.
struct AppIdentity {
  std::string product_name;  // "Quenvar"
  std::string package_name;  // "quenvar", the WebDriver's browserName
  std::string version;       // "0.1.1"
  std::string identifier;    // "com.orvadel.quenvar"
};

struct AppConfig {
  AppIdentity identity;
  std::vector<WindowOptions> windows;                // created at start-up
  std::map<std::string, Grant, std::less<>> grants;  // by window label
  UpdaterSettings updater;
};

}  // namespace quenvar::platform
