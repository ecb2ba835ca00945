// Addresses and tunables of the Google connection, read from the environment
// at the time of each call so tests can point them at a local fake.
#pragma once

#include <chrono>
#include <string>

namespace quenvar::google_oauth {

// Full addresses of Google's endpoints.
struct GoogleEndpoints {
  std::string auth_uri;      // GOOGLE_AUTH_URI, path /o/oauth2/v2/auth
  std::string token_uri;     // GOOGLE_TOKEN_URI, path /token
  std::string revoke_uri;    // GOOGLE_REVOKE_URI, path /revoke
  std::string userinfo_uri;  // GOOGLE_USERINFO_URI, path /v1/userinfo
};

inline constexpr const char* kDefaultAuthUri = "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr const char* kDefaultTokenUri = "https://oauth2.googleapis.com/token";
inline constexpr const char* kDefaultRevokeUri = "https://oauth2.googleapis.com/revoke";
inline constexpr const char* kDefaultUserinfoUri =
    "https://openidconnect.googleapis.com/v1/userinfo";
inline constexpr const char* kDefaultPlaceholderEmail = "user@example.com";

// Each variable that is set and not empty replaces Google's published address.
GoogleEndpoints endpoints_from_env();

// The older authorization address ("/o/oauth2/auth") on the scheme, host and
// port of `auth_uri`; Google's when `auth_uri` cannot be parsed.
std::string legacy_auth_uri(const std::string& auth_uri);

// The address that names the Workspace credentials file when no e-mail address
// can be derived: GOOGLE_PLACEHOLDER_EMAIL, else user@example.com.
std::string placeholder_email();

// How long the flow waits for the browser's connection:
// GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS (a positive whole number), else 5 minutes.
std::chrono::seconds redirect_deadline_from_env();

// Upper bound of every request to Google, so that a stalled network cannot
// hold a command (or the UI thread, for disconnect) indefinitely.
inline constexpr std::chrono::seconds kHttpTimeout{20};

}  // namespace quenvar::google_oauth
