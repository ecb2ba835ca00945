// The page's commands for its secrets (the settings' API keys, later the
// Google tokens), answered from a SecretStore:
//
//   read_secret {kind, id?}           → the value, or null when none is stored
//   store_secret {kind, id?, value}   → null
//   delete_secret {kind, id?}         → null
//   secret_storage                    → {"backend": "keyring" | "file"}
//
// A missing or null id is the empty one. Keys and values are checked first
// (secret_key.h). All run as tasks, since the store may wait on D-Bus and on
// an unlock prompt, and all need a grant: they hand out the user's keys, so
// only the windows that edit or use them (the overlay and the settings) get
// them. Values are never logged and never part of an error text.
#pragma once

#include <memory>
#include <vector>

#include "registry/registry.h"
#include "secrets/secret_store.h"

namespace quenvar::secrets {

std::vector<Command> secret_commands(const std::shared_ptr<SecretStore>& store);

}  // namespace quenvar::secrets
