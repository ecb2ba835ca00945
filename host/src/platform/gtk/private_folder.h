// Folders for the webview's data and caches, which hold the page's local
// storage (API keys among it): WebKit would create them 0755 under the usual
// umask, readable by every local user.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace quenvar::platform::gtk {

// Creates the folder and any missing parents, each new one with mode 0700
// whatever the umask. Existing folders are left as they are (the start-up
// code tightens the application's folders). Fails with the system's text.
Result<> create_private_folder(const std::filesystem::path& folder);

}  // namespace quenvar::platform::gtk
