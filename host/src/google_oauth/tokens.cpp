/*
 * Converts between Google's token JSON and GoogleTokens. parse_token_response reads an endpoint's
 * answer, and parse_stored_tokens reads a stored record and also requires obtained_at_ms.
 * serialise_tokens writes the record that save_tokens stores. Both parsers share parse_object and
 * read_fields, so each field is checked the same way, and every error names only a byte position,
 * a field or a type.
 */
#include "google_oauth/tokens.h"

#include "base/json.h"

namespace quenvar::google_oauth {

namespace {

// Parses without letting a parse error's message echo the input: the text
// holds live tokens.
Result<Json> parse_object(std::string_view text) {
  Json value;
  try {
    value = Json::parse(text);
  } catch (const Json::parse_error& error) {
    return fail("invalid JSON at byte " + std::to_string(error.byte));
  }
  // A bare array or number parses but is refused here, so read_fields only ever looks up keys in
  // an object.
  if (!value.is_object()) return fail("invalid type: expected a JSON object");
  return value;
}

Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  // Absent and null mean the same thing, so the nulls serialise_tokens writes read back as empty
  // optionals.
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string())
    return fail(std::string("invalid type for `") + key + "`: expected a string");
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<std::uint64_t>> optional_u64(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::uint64_t>();
  // Only unsigned JSON integers pass: 10 is accepted, while -1 and 10.0 fail.
  if (!it->is_number_unsigned()) {
    return fail(std::string("invalid type for `") + key + "`: expected an unsigned integer");
  }
  return std::optional<std::uint64_t>(it->get<std::uint64_t>());
}

Result<GoogleTokens> read_fields(const Json& object) {
  GoogleTokens tokens;
  auto access = optional_text(object, "access_token");
  if (!access) return fail(access.error());
  // access_token is the only required text field, and a null access_token counts as missing.
  if (!*access) return fail("missing field `access_token`");
  tokens.access_token = std::move(**access);

  auto expires_in = optional_u64(object, "expires_in");
  if (!expires_in) return fail(expires_in.error());
  tokens.expires_in = *expires_in;

  struct TextField {
    const char* key;
    std::optional<std::string> GoogleTokens::*member;
  };
  // Member pointers let one loop fill the four optional strings. The first wrong type stops the
  // loop and fails the whole parse.
  for (auto [key, member] : {TextField{"refresh_token", &GoogleTokens::refresh_token},
                             TextField{"scope", &GoogleTokens::scope},
                             TextField{"token_type", &GoogleTokens::token_type},
                             TextField{"id_token", &GoogleTokens::id_token}}) {
    auto value = optional_text(object, key);
    if (!value) return fail(value.error());
    tokens.*member = std::move(*value);
  }
  return tokens;
}

}  // namespace

Result<GoogleTokens> parse_token_response(std::string_view body) {
  auto object = parse_object(body);
  if (!object) return fail(object.error());
  return read_fields(*object);
}

Result<GoogleTokens> parse_stored_tokens(std::string_view text) {
  auto object = parse_object(text);
  if (!object) return fail(object.error());
  auto tokens = read_fields(*object);
  if (!tokens) return tokens;
  // Only stored records must carry obtained_at_ms; parse_token_response never reads it.
  auto obtained = optional_u64(*object, "obtained_at_ms");
  if (!obtained) return fail(obtained.error());
  const std::optional<std::uint64_t>& obtained_at_ms = *obtained;
  if (!obtained_at_ms) return fail("missing field `obtained_at_ms`");
  tokens->obtained_at_ms = *obtained_at_ms;
  return tokens;
}

std::string serialise_tokens(const GoogleTokens& tokens) {
  // Absent optionals become JSON null, so every key is always written.
  auto or_null = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  Json record = {
      {"access_token", tokens.access_token},
      {"expires_in", or_null(tokens.expires_in)},
      {"refresh_token", or_null(tokens.refresh_token)},
      {"scope", or_null(tokens.scope)},
      {"token_type", or_null(tokens.token_type)},
      {"id_token", or_null(tokens.id_token)},
      {"obtained_at_ms", tokens.obtained_at_ms},
  };
  // Indents by two spaces and leaves non-ASCII unescaped. The replace handler substitutes invalid
  // UTF-8 inside strings instead of throwing.
  return record.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quenvar::google_oauth
