// Exchanging the authorization code for tokens at Google's token endpoint.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "google_oauth/flow_config.h"
#include "google_oauth/tokens.h"

namespace quenvar::google_oauth {

struct TokenRequest {
  std::string token_uri;
  std::string code;
  std::string client_id;
  std::string redirect_uri;  // the one the authorization used
  std::string code_verifier;
  Flow flow = Flow::kDesktop;
  std::optional<std::string> client_secret;  // sent in the web flow only
};

// Posts the form and parses the answer; logs each step. `obtained_at_ms` of
// the result is left 0. Error texts: libcurl's when no answer came, the
// guidance text or "Token exchange failed: <body>" for a refusal, the parse
// error for an unreadable answer.
Result<GoogleTokens> exchange_code(const TokenRequest& request);

}  // namespace quenvar::google_oauth
