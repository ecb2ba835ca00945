// Serves the UI bundle embedded in the executable on "quenvar://localhost".
// The scheme is registered as secure and CORS-enabled, so pages are a secure
// context that may fetch the local agent server.
#pragma once

#include <webkit2/webkit2.h>

namespace quenvar::platform::gtk {

inline constexpr const char* kAppScheme = "quenvar";
inline constexpr const char* kAppOrigin = "quenvar://localhost";

void register_asset_scheme(WebKitWebContext* context);

}  // namespace quenvar::platform::gtk
