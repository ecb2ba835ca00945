// The address of Google's consent page for one connect flow.
#pragma once

#include <string>

#include "base/result.h"

namespace quenvar::google_oauth {

struct AuthorizationRequest {
  std::string endpoint;  // Google's authorization endpoint
  std::string client_id;
  std::string redirect_uri;
  std::string scopes;  // space-separated
  std::string code_challenge;
  std::string state;
};

// The endpoint with response_type, client_id, redirect_uri, scope,
// access_type=offline, prompt=consent, code_challenge, code_challenge_method
// and state, in that order. Values go in as they are; the address is then
// normalised by GLib's URI parser, which turns the spaces into "%20". Fails
// when the result is not a valid address.
Result<std::string> authorization_url(const AuthorizationRequest& request);

}  // namespace quenvar::google_oauth
