/*
 * Reads the Google endpoints and the flow's settings from the environment, using ".env" values
 * only as a fallback for the client settings. Each endpoint passes through endpoint, which rejects
 * any address that is not https or plain http to a loopback host. Other values fall back to
 * built-in defaults when they are unset, empty or unusable.
 */
#include "google_oauth/settings.h"

#include <charconv>

#include "base/glib_ptr.h"
#include "base/utf8.h"
#include "google_oauth/credential_bridge_documents.h"
#include "google_oauth/environment.h"

namespace quenvar::google_oauth {

namespace {

std::string env_or(const char* name, const char* fallback) {
  auto value = env_text(name);
  // An empty variable counts as unset.
  return value && !value->empty() ? *value : std::string(fallback);
}

// https anywhere; plain http only where nothing leaves the machine.
bool is_safe_endpoint(const std::string& address) {
  GUriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr));
  // Unparsable addresses, and ones without a host, are refused.
  if (!uri || g_uri_get_host(uri.get()) == nullptr) return false;
  std::string scheme = g_uri_get_scheme(uri.get());
  std::string host = g_uri_get_host(uri.get());
  if (g_ascii_strcasecmp(scheme.c_str(), "https") == 0) return !host.empty();
  return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 &&
         (host == "127.0.0.1" || host == "::1" ||
          g_ascii_strcasecmp(host.c_str(), "localhost") == 0);
}

Result<std::string> endpoint(const char* name, const char* fallback) {
  std::string address = env_or(name, fallback);
  if (!is_safe_endpoint(address)) {
    return fail(
        std::string(name) +
        " must be an https address (plain http only to 127.0.0.1 or localhost): " + address);
  }
  return address;
}

std::optional<std::string> env_or_file(const char* name, const EnvValues& env_files) {
  if (auto value = env_text(name)) return value;
  auto it = env_files.find(name);
  // A ".env" value that holds a NUL or invalid UTF-8 gives nothing instead of being passed on.
  if (it == env_files.end() || it->second.find('\0') != std::string::npos ||
      !is_valid_utf8(it->second)) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace

Result<GoogleEndpoints> endpoints_from_env() {
  GoogleEndpoints endpoints;
  const std::pair<const char*, const char*> sources[] = {
      {"GOOGLE_AUTH_URI", kDefaultAuthUri},
      {"GOOGLE_TOKEN_URI", kDefaultTokenUri},
      {"GOOGLE_REVOKE_URI", kDefaultRevokeUri},
      {"GOOGLE_USERINFO_URI", kDefaultUserinfoUri}};
  // targets must list the fields in the same order as sources. The first bad address ends the call
  // with its error, and no endpoints are returned.
  std::string* targets[] = {&endpoints.auth_uri, &endpoints.token_uri, &endpoints.revoke_uri,
                            &endpoints.userinfo_uri};
  for (std::size_t i = 0; i < std::size(sources); ++i) {
    auto address = endpoint(sources[i].first, sources[i].second);
    if (!address) return fail(address.error());
    *targets[i] = std::move(*address);
  }
  return endpoints;
}

ClientConfig client_config(const EnvValues& env_files) {
  return ClientConfig{
      .client_id = env_or_file("GOOGLE_CLIENT_ID", env_files),
      .client_secret = env_or_file("GOOGLE_CLIENT_SECRET", env_files),
      .oauth_flow = env_or_file("GOOGLE_OAUTH_FLOW", env_files),
      .redirect_uri = env_or_file("GOOGLE_REDIRECT_URI", env_files),
  };
}

std::string legacy_auth_uri(const std::string& auth_uri) {
  // Parsing in encoded mode keeps existing escapes as they are in the rebuilt address.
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
  std::string email = env_or("GOOGLE_PLACEHOLDER_EMAIL", kDefaultPlaceholderEmail);
  return usable_file_name(email) ? email : std::string(kDefaultPlaceholderEmail);
}

std::chrono::seconds redirect_deadline_from_env() {
  constexpr std::chrono::seconds kDefault{300};
  auto value = env_text("GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS");
  if (!value) return kDefault;
  unsigned seconds = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  // Signs, spaces, trailing text such as "90s", zero and values too large for unsigned all fall
  // back to 300 seconds.
  if (ec != std::errc() || end != value->data() + value->size() || seconds == 0) return kDefault;
  return std::chrono::seconds(seconds);
}

}  // namespace quenvar::google_oauth
