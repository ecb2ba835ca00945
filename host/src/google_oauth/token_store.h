// The Google account's tokens in the host's secret store (token_home.h):
// their presence is the whole connected state. The host never refreshes
// them; the sidecar's tool servers do, from the credential files.
//
// Blocking: every call waits on the secret store, and disconnect on Google's
// revocation endpoint too; run them off the UI thread.
#pragma once

#include <string>

#include "base/result.h"
#include "google_oauth/settings.h"
#include "google_oauth/tokens.h"
#include "secrets/secret_store.h"

namespace quenvar::google_oauth {

// Stores the tokens in place of any earlier ones, then writes the sidecar's
// credential files for `client`; a failure of the latter is ignored.
Result<> save_tokens(secrets::SecretStore& store, const GoogleTokens& tokens,
                     const ClientConfig& client);

// Whether tokens are stored, whatever they hold; a store that cannot be read
// is logged and answered with false.
bool is_google_connected(secrets::SecretStore& store);

// Revokes the stored grant at Google (refresh token, else access token),
// forgets the tokens and deletes the "*.json" files of the MCP credentials
// directory; the answer is "Disconnected from Google Suite". A failed or
// refused revocation and unusable tokens are logged and do not stop it.
// Fails when the store cannot be read (nothing is changed then) or cannot
// forget the tokens (the credential files are deleted all the same).
Result<std::string> disconnect_google_suite(secrets::SecretStore& store);

}  // namespace quenvar::google_oauth
