// PKCE (RFC 7636, method S256) and the anti-forgery `state` value, drawn from
// OpenSSL's cryptographically secure generator.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar::google_oauth {

struct PkcePair {
  std::string verifier;   // 64 characters of A-Z, a-z, 0-9
  std::string challenge;  // URL-safe Base64 of SHA-256(verifier), no padding
};

Result<PkcePair> generate_pkce_pair();

// SHA-256 of the verifier's bytes, URL-safe Base64 without padding.
std::string pkce_challenge(std::string_view verifier);

// 32 random bytes, URL-safe Base64 without padding (43 characters).
Result<std::string> generate_state();

// URL-safe Base64 without padding.
std::string base64url(std::string_view bytes);

}  // namespace quenvar::google_oauth
