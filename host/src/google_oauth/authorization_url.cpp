/*
 * Builds the consent address by joining the query fields in a fixed order. It then round-trips the
 * result through GLib's URI parser, which normalises the address and rejects one that does not
 * parse.
 */
#include "google_oauth/authorization_url.h"

#include "base/error_text.h"
#include "base/glib_ptr.h"

namespace quenvar::google_oauth {

Result<std::string> authorization_url(const AuthorizationRequest& request) {
  std::string raw = request.endpoint + "?response_type=code" + "&client_id=" + request.client_id +
                    "&redirect_uri=" + request.redirect_uri + "&scope=" + request.scopes +
                    "&access_type=offline&prompt=consent" +
                    "&code_challenge=" + request.code_challenge + "&code_challenge_method=S256" +
                    "&state=" + request.state;
  GError* error = nullptr;
  GUriPtr uri(g_uri_parse(raw.c_str(), G_URI_FLAGS_ENCODED, &error));
  // The parser's error is turned into text; no partly built address is returned.
  if (!uri) return fail(error_text(error));
  GCharPtr text(g_uri_to_string(uri.get()));
  return std::string(text.get());
}

}  // namespace quenvar::google_oauth
