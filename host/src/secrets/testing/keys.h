// Keys and answers the secret store tests share.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "secrets/secret_key.h"

namespace quenvar::secrets::testing_support {

inline const SecretKey kOpenAi{.kind = "api-key", .id = "openai"};
inline const SecretKey kClaude{.kind = "api-key", .id = "claude"};
inline const SecretKey kGoogle{.kind = "google-tokens", .id = ""};

// A read that found nothing.
inline const Result<std::optional<std::string>> kAbsent{std::optional<std::string>()};

}  // namespace quenvar::secrets::testing_support
