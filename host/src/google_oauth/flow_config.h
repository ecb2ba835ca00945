// The fixed parts of the connect flow's configuration: which flow to use, the
// scopes requested and the listener port of the web flow. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar::google_oauth {

// The web flow redirects to a configured address and may send the client
// secret; the desktop flow redirects to a free loopback port. Both use PKCE.
enum class Flow { kWeb, kDesktop };

// Default redirect of the web flow, also the redirect of the older-style
// client file written for the sidecar's tool servers.
inline constexpr const char* kDefaultWebRedirectUri = "http://localhost:3000/oauth2callback";
inline constexpr std::uint16_t kDefaultWebPort = 3000;

// GOOGLE_OAUTH_FLOW's value lower-cased; "auto" when it is unset.
std::string normalised_flow_value(const std::optional<std::string>& raw);

// "auto" picks the web flow when a secret is present, "web" always does, and
// anything else picks the desktop flow.
Flow choose_flow(std::string_view normalised_value, bool has_secret);

// "web" or "desktop (PKCE)", as the log names the flow.
std::string_view flow_label(Flow flow);

// The 31 scopes, space-separated, in the order Google is asked for them.
std::string scope_text();

// The port of a web-flow redirect address: the text after the first "://" up
// to the next "/", then between its first ":" and the next ":" or the end, as
// a decimal number ("+" allowed). Anything unparsable gives 3000.
std::uint16_t port_from_redirect_uri(std::string_view uri);

}  // namespace quenvar::google_oauth
