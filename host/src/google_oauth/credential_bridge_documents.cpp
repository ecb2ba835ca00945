/*
 * Builds the JSON text of the three credential files, plus the values they need: an email read
 * from an ID token, a file-name check, and two renderings of the token expiry. Each builder fills
 * a SortedJson object and prints it through pretty(), so key order and indentation are fixed and
 * tests can match exact substrings. Expiry arithmetic goes through checked_add_mul, so an
 * overflowing expires_in gives null or a saturated value rather than a wrapped time.
 */
#include "google_oauth/credential_bridge_documents.h"

#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/glib_ptr.h"
#include "google_oauth/flow_config.h"

namespace quenvar::google_oauth {

namespace {

// std::map keys: every object comes out with its keys in byte order.
using SortedJson = nlohmann::json;

std::string pretty(const SortedJson& document) {
  // Uses a two-space indent, leaves non-ASCII bytes as they are, and replaces invalid UTF-8
  // instead of throwing.
  return document.dump(2, ' ', false, SortedJson::error_handler_t::replace);
}

SortedJson text_or_null(const std::optional<std::string>& value) {
  return value ? SortedJson(*value) : SortedJson(nullptr);
}

// Strict URL-safe Base64 with padding: the alphabet, then at most two "=".
std::optional<std::string> decode_base64url(std::string text) {
  // The length must be a multiple of 4, with at most two trailing "=". Any "=" before the last
  // data character is caught by the alphabet check below.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t data_end = text.find_last_not_of('=');
  data_end = data_end == std::string::npos ? 0 : data_end + 1;
  if (text.size() - data_end > 2) return std::nullopt;
  for (std::size_t i = 0; i < data_end; ++i) {
    char& c = text[i];
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // '-' and '_' are rewritten in the local copy to '+' and '/', so glib's standard Base64
    // decoder accepts the text.
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (!plain) {
      return std::nullopt;
    }
  }
  gsize length = 0;
  // GCharPtr owns the buffer that g_base64_decode allocates. The bytes are copied into the
  // returned string by length, so embedded NUL bytes survive.
  GCharPtr bytes(reinterpret_cast<char*>(g_base64_decode(text.c_str(), &length)));
  return std::string(bytes.get(), length);
}

// Splits at each single space and keeps empty pieces: "a  b" gives "a", "", "b", and "" gives one
// empty entry. No scope at all gives an empty list.
std::vector<std::string> split_scopes(const std::optional<std::string>& scope) {
  std::vector<std::string> scopes;
  if (!scope) return scopes;
  std::string_view rest = *scope;
  while (true) {
    auto space = rest.find(' ');
    scopes.emplace_back(rest.substr(0, space));
    if (space == std::string_view::npos) return scopes;
    rest.remove_prefix(space + 1);
  }
}

// a + b * c, or nothing when it does not fit.
std::optional<std::uint64_t> checked_add_mul(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t product = 0;
  std::uint64_t sum = 0;
  // These GCC/Clang builtins return true when the product or the sum overflows 64 bits.
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) {
    return std::nullopt;
  }
  return sum;
}

}  // namespace

std::optional<std::string> email_from_id_token(std::string_view id_token) {
  // Splits at every dot and requires exactly three parts, so "a.b" and "a.b.c.d" both fail before
  // any decoding.
  std::vector<std::string_view> parts;
  while (true) {
    auto dot = id_token.find('.');
    parts.push_back(id_token.substr(0, dot));
    if (dot == std::string_view::npos) break;
    id_token.remove_prefix(dot + 1);
  }
  if (parts.size() != 3) return std::nullopt;
  // The payload is padded with "=" to a multiple of four. A length of 1 mod 4 would need three
  // "=", which decode_base64url rejects.
  std::string payload(parts[1]);
  while (payload.size() % 4 != 0) payload.push_back('=');
  auto bytes = decode_base64url(std::move(payload));
  if (!bytes) return std::nullopt;
  // Bad JSON or a non-object payload gives nothing, as does a missing or non-string "email".
  SortedJson claims = SortedJson::parse(*bytes, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  auto email = claims.find("email");
  if (email == claims.end() || !email->is_string()) return std::nullopt;
  return email->get<std::string>();
}

// Only exact "." and ".." are refused, so "..hidden" passes, while "../up" fails on its "/".
bool usable_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::string> expiry_text(std::uint64_t obtained_at_ms,
                                       std::optional<std::uint64_t> expires_in) {
  if (!expires_in) return std::nullopt;
  // Worked example: obtained at 1700000000123 ms with expires_in 3599 s gives 1700003599123 ms.
  // strftime formats the seconds 1700003599, and the leftover 123 ms becomes ".123000".
  auto when_ms = checked_add_mul(obtained_at_ms, *expires_in, 1000);
  if (!when_ms) return std::nullopt;
  std::uint64_t seconds = *when_ms / 1000;
  // A seconds count beyond time_t's range would wrap in the cast below.
  if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max())) {
    return std::nullopt;
  }
  auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Years past 9999 would not fit the four-digit layout.
  if (gmtime_r(&time, &parts) == nullptr || parts.tm_year + 1900 > 9999) return std::nullopt;
  char text[40];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06u",
                static_cast<unsigned>((*when_ms % 1000) * 1000));
  return std::string(text, length) + fraction;
}

std::uint64_t expiry_date_ms(std::uint64_t obtained_at_ms,
                             std::optional<std::uint64_t> expires_in) {
  // Without expires_in one hour is assumed: 1700000000123 becomes 1700003600123. An overflow gives
  // the largest uint64 value.
  auto when = checked_add_mul(obtained_at_ms, expires_in.value_or(3600), 1000);
  return when.value_or(std::numeric_limits<std::uint64_t>::max());
}

std::string workspace_document(const GoogleTokens& tokens, const ClientSettings& client) {
  // A missing client id becomes "", a missing expiry or refresh token becomes null, and scopes is
  // always an array.
  SortedJson document = {
      {"client_id", client.client_id.value_or("")},
      {"client_secret", client.client_secret},
      {"expiry", text_or_null(expiry_text(tokens.obtained_at_ms, tokens.expires_in))},
      {"refresh_token", text_or_null(tokens.refresh_token)},
      {"scopes", split_scopes(tokens.scope)},
      {"token", tokens.access_token},
      {"token_uri", client.token_uri},
  };
  return pretty(document);
}

std::string legacy_credentials_document(const GoogleTokens& tokens) {
  // token_type falls back to "Bearer", and expiry_date is always a number of milliseconds, never
  // null.
  SortedJson document = {
      {"access_token", tokens.access_token},
      {"expiry_date", expiry_date_ms(tokens.obtained_at_ms, tokens.expires_in)},
      {"refresh_token", text_or_null(tokens.refresh_token)},
      {"scope", text_or_null(tokens.scope)},
      {"token_type", tokens.token_type.value_or("Bearer")},
  };
  return pretty(document);
}

std::string legacy_client_document(const std::string& client_id, const ClientSettings& client) {
  // Everything sits under an "installed" object, with a single redirect URI taken from
  // kDefaultWebRedirectUri.
  SortedJson installed = {
      {"auth_uri", client.legacy_auth_uri},
      {"client_id", client_id},
      {"client_secret", client.client_secret},
      {"redirect_uris", SortedJson::array({kDefaultWebRedirectUri})},
      {"token_uri", client.token_uri},
  };
  return pretty(SortedJson{{"installed", installed}});
}

}  // namespace quenvar::google_oauth
