/*
 * Turns configured addresses into the pages' Content-Security-Policy. origin_of reduces an address
 * to its lower-cased scheme and authority, or to an empty string when it is not plain http(s) with
 * host characters only. The configured_* functions run each environment value through it and drop
 * the empty results. content_security_policy then joins the origins into the directives, skipping
 * empties and repeats through source_list.
 */
#include "config/content_policy.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

#include "base/env.h"
#include "config/api_bases.h"

namespace quenvar::config {

namespace {

std::string env(const char* name) { return env_value(name).value_or(""); }

// The distinct non-empty origins of `origins`, each after a space.
std::string source_list(const std::vector<std::string>& origins) {
  std::string list;
  std::vector<std::string> seen;
  for (const std::string& origin : origins) {
    // A linear search keeps first-seen order. For example, {a, "", a, b} gives " a b".
    if (origin.empty() || std::ranges::find(seen, origin) != seen.end()) continue;
    seen.push_back(origin);
    list += ' ' + origin;
  }
  return list;
}

bool is_host_char(unsigned char c) {
  // ':' and brackets let ports and IPv6 literals through. Any other character, such as ';', a
  // quote or a space, makes origin_of refuse the whole address, so a value cannot carry another
  // directive into the policy.
  return std::isalnum(c) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
}

}  // namespace

std::string origin_of(std::string_view address) {
  std::string text(address);
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest(text);
  std::string_view scheme;
  for (std::string_view known : {"https://", "http://"}) {
    if (rest.starts_with(known)) scheme = known;
  }
  if (scheme.empty()) return {};
  rest.remove_prefix(scheme.size());
  // The authority ends at the first '/', '?' or '#', or at the end of the text. For example,
  // "host:9999/v1?x=1" leaves "host:9999".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials in an address have no place in a policy.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  if (!std::ranges::all_of(authority, is_host_char)) return {};
  return std::string(scheme) + std::string(authority);
}

std::string content_security_policy(const std::vector<std::string>& connect_origins,
                                    int sidecar_port,
                                    const std::vector<std::string>& script_origins) {
  // 'self' and the scheme name both, since engines differ on whether 'self'
  // covers a custom scheme. WebAssembly (the voice detector) needs
  // 'wasm-unsafe-eval'; inline styles come from the app's own components
  // (style attributes and the styles some UI primitives insert).
  std::string self = "'self' quenvar:";
  std::ostringstream connect;
  // The sidecar is allowed under both loopback spellings on its port, ahead of the configured
  // origins.
  connect << self << " http://127.0.0.1:" << sidecar_port << " http://localhost:" << sidecar_port
          << source_list(connect_origins);
  return "default-src " + self + "; script-src " + self + source_list(script_origins) +
         " 'wasm-unsafe-eval'; style-src " + self + " 'unsafe-inline'; img-src " + self +
         " data: blob:; media-src " + self + " data: blob:; font-src " + self +
         " data:; worker-src " + self + " blob:; connect-src " + connect.str() +
         "; object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'";
}

std::vector<std::string> configured_connect_origins() {
  std::vector<std::string> origins;
  // API bases come in table order, each from its variable when set and otherwise from the
  // published default. A set but unusable value becomes empty and is erased below; it does not
  // fall back to the default.
  std::ranges::transform(kApiBases, std::back_inserter(origins), [](const ApiBase& base) {
    return origin_of(env_value(base.variable).value_or(base.published));
  });
  origins.push_back(origin_of(env("QUENVAR_TRANSCRIPTION_API_BASE")));
  origins.push_back(origin_of(env("QUENVAR_ACCOUNTS_URL")));
  origins.push_back(origin_of(env("QUENVAR_VOICE_ASSET_BASE")));
  std::istringstream extra{env("QUENVAR_EXTRA_CONNECT_SOURCES")};
  // Words are split on whitespace; any word that is not an http(s) address turns into an empty
  // string here.
  for (std::string word; extra >> word;) origins.push_back(origin_of(word));
  std::erase(origins, std::string());
  return origins;
}

std::vector<std::string> configured_script_origins() {
  std::vector<std::string> origins{origin_of(env("QUENVAR_VOICE_ASSET_BASE"))};
  std::erase(origins, std::string());
  return origins;
}

}  // namespace quenvar::config
