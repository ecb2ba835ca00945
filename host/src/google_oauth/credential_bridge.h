// The credential bridge: after every successful connect, writes the files in
// which the sidecar's Google tool servers look for OAuth credentials.
//
// Reads GOOGLE_MCP_CREDENTIALS_DIR and the endpoints at the time of the call;
// the OAuth client comes from the caller. Takes no locks; the file system is
// the only state.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "google_oauth/settings.h"
#include "google_oauth/tokens.h"

namespace quenvar::google_oauth {

// GOOGLE_MCP_CREDENTIALS_DIR when set (even empty); else
// ~/.google_workspace_mcp/credentials; without a home directory,
// <working directory>/.credentials.
std::filesystem::path mcp_credentials_dir();

// Writes "<email>.json" into the MCP credentials directory, then
// "credentials.json" and (when a client id is set) "gcp-oauth.keys.json" into
// ~/.calendar-mcp and ~/.gmail-mcp. Stops at the first failure with its text;
// files written before it stay.
Result<> bridge_tokens_to_mcp(const GoogleTokens& tokens, const ClientConfig& config);

}  // namespace quenvar::google_oauth
