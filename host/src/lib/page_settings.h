// What the pages need to know at run time rather than at build time: the
// providers' API addresses, the product's links, and the access token and
// proof secret of the agent sidecar this host started.
#pragma once

#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "registry/registry.h"

namespace quenvar {

// {"apiBases": {"openai", "anthropic", "xai", "gemini"}, "productSiteUrl",
// "sourceUrl", "accounts": {"url", "key"}, "accountsConfirmationUrl",
// "transcriptionApiBase", "voiceAssetBase"}, each the value of its QUENVAR_*
// variable or null when it is unset or empty (the pages keep their defaults).
// Read at each call. The accounts key is the backend's public client key,
// meant for pages.
Json runtime_settings();

// 32 random bytes as hexadecimal, from the kernel's generator.
Result<std::string> new_sidecar_token();

// The secret by which the pages tell the sidecar this host started from any
// other program on its port: the sidecar answers their nonce with an HMAC
// under it, and it never travels in a request (unlike the token). Taken from
// QUENVAR_SIDECAR_PROOF_KEY when that is set, for a sidecar started outside
// the app (development, tests); else 32 random bytes as hexadecimal.
Result<std::string> new_sidecar_proof_key();

// `get_runtime_settings`, `get_sidecar_token` answering `sidecar_token` and
// `get_sidecar_proof_key` answering `sidecar_proof_key` (each null when empty:
// no sidecar of ours, or the command line).
std::vector<Command> page_settings_commands(std::string sidecar_token,
                                            std::string sidecar_proof_key);

}  // namespace quenvar
