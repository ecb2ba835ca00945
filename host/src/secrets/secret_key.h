// The name of one secret, and the limits that keys and values from the page
// are held to before any store sees them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quenvar::secrets {

// `kind` says what the secret is ("api-key", "google-tokens"); `id` whose it
// is: a provider's id ("openai", a custom provider's), "transcription", or
// empty for a kind with a single secret.
struct SecretKey {
  std::string kind;
  std::string id;

  bool operator==(const SecretKey&) const = default;
};

inline constexpr std::size_t kMaxKindLength = 64;
inline constexpr std::size_t kMaxIdLength = 128;
inline constexpr std::size_t kMaxValueBytes = std::size_t{64} * 1024;

// A kind is 1 to 64 of a-z, 0-9 and "-"; an id is up to 128 of A-Z, a-z,
// 0-9 and "-", "_", ".", ":", "@". Both end up in keyring attributes and
// labels the user reads, so nothing else is let in. The error says what is
// allowed without repeating what was given.
Result<> check_key(const SecretKey& key);

// At most 64 KiB of UTF-8 text without NUL characters: the keyring's text
// secrets and the file's JSON both need text, and a NUL would cut the value
// short on its way through C strings.
Result<> check_value(std::string_view value);

}  // namespace quenvar::secrets
