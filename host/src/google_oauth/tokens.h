// `GoogleTokens`: the grant Google's token endpoint answered, as stored in
// the secret store (token_store.h), and its JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar::google_oauth {

struct GoogleTokens {
  std::string access_token;
  std::optional<std::uint64_t> expires_in;  // seconds, as Google sent it
  std::optional<std::string> refresh_token;
  std::optional<std::string> scope;  // space-separated
  std::optional<std::string> token_type;
  std::optional<std::string> id_token;  // OpenID Connect JWT
  // When the answer arrived, in milliseconds since the Unix epoch.
  std::uint64_t obtained_at_ms = 0;
};

// The token endpoint's answer. `access_token` is required; the other fields
// may be absent or null; unknown fields are ignored. `obtained_at_ms` is left
// 0 for the caller to set. Error texts never quote the answer.
Result<GoogleTokens> parse_token_response(std::string_view body);

// A stored record: as above, and `obtained_at_ms` is required too.
Result<GoogleTokens> parse_stored_tokens(std::string_view text);

// Pretty-printed with two spaces, keys in the record's order, absent values as
// null, no trailing line feed.
std::string serialise_tokens(const GoogleTokens& tokens);

}  // namespace quenvar::google_oauth
