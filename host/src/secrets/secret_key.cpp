/*
 * Checks keys and values from the page by length and by character class before any store sees
 * them; each check stops at the first rule broken and returns a fixed text that never echoes the
 * input.
 */
#include "secrets/secret_key.h"

#include <algorithm>

#include "base/utf8.h"

namespace quenvar::secrets {

namespace {

// Plain ASCII range tests, so the result never depends on locale.
bool is_kind_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.:@").find(c) != std::string_view::npos;
}

}  // namespace

Result<> check_key(const SecretKey& key) {
  if (key.kind.empty() || key.kind.size() > kMaxKindLength ||
      !std::ranges::all_of(key.kind, is_kind_char)) {
    return fail("the secret's kind must be 1 to 64 of a-z, 0-9 and \"-\"");
  }
  // An empty id passes: it names a kind's single secret.
  if (key.id.size() > kMaxIdLength || !std::ranges::all_of(key.id, is_id_char)) {
    return fail("the secret's id must be at most 128 of A-Z, a-z, 0-9 and \"-_.:@\"");
  }
  return {};
}

Result<> check_value(std::string_view value) {
  if (value.size() > kMaxValueBytes) return fail("the value is longer than 64 KiB");
  // A NUL byte is valid UTF-8, so it needs its own test before the UTF-8 check.
  if (value.find('\0') != std::string_view::npos) return fail("the value contains a NUL character");
  if (!is_valid_utf8(value)) return fail("the value is not valid UTF-8 text");
  return {};
}

}  // namespace quenvar::secrets
