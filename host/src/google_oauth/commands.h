// The Google Workspace connection's host commands, all run as tasks:
// `connect_google_suite` waits for the browser, `disconnect_google_suite` for
// Google's revocation endpoint (bounded by kHttpTimeout), and every one of
// them, `is_google_connected` too, on the secret store, which may ask D-Bus
// and show the keyring's unlock prompt.
#pragma once

#include <memory>
#include <vector>

#include "registry/registry.h"
#include "secrets/secret_store.h"

namespace quenvar::google_oauth {

// `store` holds the tokens: the process's one secret store.
std::vector<quenvar::Command> google_commands(const std::shared_ptr<secrets::SecretStore>& store);

}  // namespace quenvar::google_oauth
