// The token file "tokens.json" under the application data directory: its
// existence is the whole connected state. The host never refreshes tokens.
//
// Takes no locks; the file system is the only shared state.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "google_oauth/settings.h"
#include "google_oauth/tokens.h"

namespace quenvar::google_oauth {

// <app data dir>/google_oauth/tokens.json. Creates the "google_oauth"
// directory (mode 0700) and its missing parents, ignoring failure.
Result<std::filesystem::path> tokens_path();

// Replaces the token file (mode 0600), then writes the sidecar's credential
// files for `client`; a failure of the latter is ignored.
Result<> save_tokens(const GoogleTokens& tokens, const ClientConfig& client);

// Whether the token file exists; never fails.
bool is_google_connected();

// Revokes the stored grant at Google (refresh token, else access token),
// deletes the token file and the "*.json" files of the MCP credentials
// directory. Only an unresolvable data directory fails it; everything else is
// logged and the answer is "Disconnected from Google Suite".
Result<std::string> disconnect_google_suite();

}  // namespace quenvar::google_oauth
