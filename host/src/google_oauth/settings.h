// Addresses and tunables of the Google connection, read from the environment
// at the time of each call so tests can point them at a local fake.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "google_oauth/env_file.h"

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
// Only the process environment counts, never a ".env" file: these addresses
// receive the client secret, the PKCE verifier and tokens. Each must be https
// (plain http only to 127.0.0.1 or localhost), else the error names it.
Result<GoogleEndpoints> endpoints_from_env();

// The OAuth client and the flow's settings: each from the process
// environment, else from the ".env" values. These four are the only keys a
// ".env" file can supply.
struct ClientConfig {
  std::optional<std::string> client_id;      // GOOGLE_CLIENT_ID
  std::optional<std::string> client_secret;  // GOOGLE_CLIENT_SECRET
  std::optional<std::string> oauth_flow;     // GOOGLE_OAUTH_FLOW
  std::optional<std::string> redirect_uri;   // GOOGLE_REDIRECT_URI
};
ClientConfig client_config(const EnvValues& env_files = {});

// The older authorization address ("/o/oauth2/auth") on the scheme, host and
// port of `auth_uri`; Google's when `auth_uri` cannot be parsed.
std::string legacy_auth_uri(const std::string& auth_uri);

// The address that names the Workspace credentials file when no e-mail address
// can be derived: GOOGLE_PLACEHOLDER_EMAIL when it is usable as a file name
// (see usable_file_name), else user@example.com.
std::string placeholder_email();

// How long the flow waits for the browser's connection:
// GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS (a positive whole number), else 5 minutes.
std::chrono::seconds redirect_deadline_from_env();

// Upper bound of every request to Google, so that a stalled network cannot
// hold a command indefinitely.
inline constexpr std::chrono::seconds kHttpTimeout{20};

}  // namespace quenvar::google_oauth
