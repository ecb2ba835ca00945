#include "google_oauth/settings.h"

#include <charconv>

#include "google_oauth/environment.h"
#include "google_oauth/glib_handles.h"

namespace quenvar::google_oauth {

namespace {

std::string env_or(const char* name, const char* fallback) {
  auto value = env_text(name);
  return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

GoogleEndpoints endpoints_from_env() {
  return GoogleEndpoints{
      .auth_uri = env_or("GOOGLE_AUTH_URI", kDefaultAuthUri),
      .token_uri = env_or("GOOGLE_TOKEN_URI", kDefaultTokenUri),
      .revoke_uri = env_or("GOOGLE_REVOKE_URI", kDefaultRevokeUri),
      .userinfo_uri = env_or("GOOGLE_USERINFO_URI", kDefaultUserinfoUri),
  };
}

std::string legacy_auth_uri(const std::string& auth_uri) {
  GUriPtr uri(g_uri_parse(auth_uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri || g_uri_get_host(uri.get()) == nullptr) {
    return "https://accounts.google.com/o/oauth2/auth";
  }
  GUriPtr legacy(g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri.get()), nullptr,
                             g_uri_get_host(uri.get()), g_uri_get_port(uri.get()), "/o/oauth2/auth",
                             nullptr, nullptr));
  GCharPtr text(g_uri_to_string(legacy.get()));
  return text.get();
}

std::string placeholder_email() {
  return env_or("GOOGLE_PLACEHOLDER_EMAIL", kDefaultPlaceholderEmail);
}

std::chrono::seconds redirect_deadline_from_env() {
  constexpr std::chrono::seconds kDefault{300};
  auto value = env_text("GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS");
  if (!value) return kDefault;
  unsigned seconds = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  if (ec != std::errc() || end != value->data() + value->size() || seconds == 0) return kDefault;
  return std::chrono::seconds(seconds);
}

}  // namespace quenvar::google_oauth
