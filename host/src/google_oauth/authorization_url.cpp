#include "google_oauth/authorization_url.h"

#include "google_oauth/glib_handles.h"

namespace quenvar::google_oauth {

Result<std::string> authorization_url(const AuthorizationRequest& request) {
  std::string raw = request.endpoint + "?response_type=code" + "&client_id=" + request.client_id +
                    "&redirect_uri=" + request.redirect_uri + "&scope=" + request.scopes +
                    "&access_type=offline&prompt=consent" +
                    "&code_challenge=" + request.code_challenge + "&code_challenge_method=S256" +
                    "&state=" + request.state;
  GError* raw_error = nullptr;
  GUriPtr uri(g_uri_parse(raw.c_str(), G_URI_FLAGS_ENCODED, &raw_error));
  if (!uri) {
    GErrorPtr error(raw_error);
    return fail(error->message);
  }
  GCharPtr text(g_uri_to_string(uri.get()));
  return std::string(text.get());
}

}  // namespace quenvar::google_oauth
