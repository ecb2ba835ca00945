/*
 * Exchanges an authorization code for tokens. It posts the form with post_form(), logs each stage
 * and turns each outcome into a Result. A transport failure, a status outside 2xx and an
 * unparsable body each become an error, and only a parsed answer is returned as tokens.
 */
#include "google_oauth/token_exchange.h"

#include "base/log.h"
#include "google_oauth/http.h"
#include "google_oauth/redirect.h"

namespace quenvar::google_oauth {

namespace {

constexpr const char* kMissingSecretGuidance =
    "Token exchange failed: client_secret is missing. Your Google OAuth client likely requires "
    "a client secret (Web application). Either set GOOGLE_CLIENT_SECRET and (optionally) "
    "GOOGLE_REDIRECT_URI, or switch to a Desktop App OAuth client and set "
    "GOOGLE_OAUTH_FLOW=desktop with its client ID.";

}  // namespace

Result<GoogleTokens> exchange_code(const TokenRequest& request) {
  log_info("[OAuth][Connect] Exchanging code for tokens...");
  FormFields fields = {
      {"code", request.code},
      {"client_id", request.client_id},
      {"redirect_uri", request.redirect_uri},
      {"grant_type", "authorization_code"},
      {"code_verifier", request.code_verifier},
  };
  // The secret goes only in the web flow and only when one is set; the desktop flow never sends
  // it.
  if (request.flow == Flow::kWeb && request.client_secret) {
    fields.emplace_back("client_secret", *request.client_secret);
  }

  auto response = post_form(request.token_uri, fields);
  if (!response) {
    log_error("[OAuth][Connect] Token request failed: " + response.error());
    return fail(response.error());
  }
  log_info("[OAuth][Connect] Token endpoint status: " + status_text(response->status));

  // Any status outside 200 to 299 counts as a refusal. The body is decoded leniently into UTF-8
  // before it is logged and returned.
  if (response->status < 200 || response->status > 299) {
    std::string body = lossy_utf8(response->body);
    log_error("[OAuth][Connect] Token exchange failed: " + body);
    // In the desktop flow, this refusal text gets the guidance about client types instead of the
    // raw body.
    if (request.flow == Flow::kDesktop &&
        body.find("client_secret is missing") != std::string::npos) {
      return fail(kMissingSecretGuidance);
    }
    return fail("Token exchange failed: " + body);
  }

  auto tokens = parse_token_response(response->body);
  if (!tokens) {
    log_error("[OAuth][Connect] Failed parsing token JSON: " + tokens.error());
    return fail(tokens.error());
  }
  return tokens;
}

}  // namespace quenvar::google_oauth
