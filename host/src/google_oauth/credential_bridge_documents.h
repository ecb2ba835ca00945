// The credential documents written for the sidecar's Google tool servers, and
// the values derived for them. Pure functions; the layouts are what those tool
// servers read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "google_oauth/tokens.h"

namespace quenvar::google_oauth {

// The "email" claim of an ID token's payload. The signature is not checked:
// the token came straight from Google's token endpoint over TLS.
std::optional<std::string> email_from_id_token(std::string_view id_token);

// Whether the address can name a file inside a folder: not empty, "." or
// "..", and free of "/" and NUL.
bool usable_file_name(std::string_view name);

// obtained_at_ms + expires_in seconds as "YYYY-MM-DDTHH:MM:SS.ffffff" (UTC,
// no zone); nothing without expires_in or past the year 9999.
std::optional<std::string> expiry_text(std::uint64_t obtained_at_ms,
                                       std::optional<std::uint64_t> expires_in);

// obtained_at_ms + expires_in seconds (one hour without it), in milliseconds;
// saturates instead of wrapping.
std::uint64_t expiry_date_ms(std::uint64_t obtained_at_ms, std::optional<std::uint64_t> expires_in);

struct ClientSettings {
  std::optional<std::string> client_id;  // GOOGLE_CLIENT_ID when set
  std::string client_secret;             // GOOGLE_CLIENT_SECRET, else ""
  std::string token_uri;
  std::string legacy_auth_uri;
};

// "<email>.json" in the MCP credentials directory.
std::string workspace_document(const GoogleTokens& tokens, const ClientSettings& client);
// "credentials.json" of the calendar and gmail directories.
std::string legacy_credentials_document(const GoogleTokens& tokens);
// "gcp-oauth.keys.json" of the calendar and gmail directories; only written
// when a client id is set.
std::string legacy_client_document(const std::string& client_id, const ClientSettings& client);

}  // namespace quenvar::google_oauth
