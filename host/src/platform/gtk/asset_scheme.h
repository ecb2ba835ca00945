// Serves the UI bundle embedded in the executable on "quenvar://localhost".
// The scheme is registered as secure and CORS-enabled, so pages are a secure
// context that may fetch the local agent server.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quenvar::platform::gtk {

inline constexpr const char* kAppScheme = "quenvar";
inline constexpr const char* kAppOrigin = "quenvar://localhost";

// `policy` (the Content-Security-Policy header, empty for none) must outlive
// the context.
void register_asset_scheme(WebKitWebContext* context, const std::string& policy);

}  // namespace quenvar::platform::gtk
