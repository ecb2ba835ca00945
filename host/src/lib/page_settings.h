// What the pages need to know at run time rather than at build time: the
// providers' API addresses, the product's links, and the access token of the
// agent sidecar this host started.
#pragma once

#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "lib/registry/registry.h"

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

// `get_runtime_settings`, and `get_sidecar_token` answering `sidecar_token`
// (null when empty: no sidecar of ours, or the command line).
std::vector<Command> page_settings_commands(std::string sidecar_token);

}  // namespace quenvar
