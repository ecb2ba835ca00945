// Secrets in the desktop's keyring (GNOME Keyring, KWallet) through the
// Secret Service API: one item per secret in the default collection (the
// user's login keyring), found by its attributes (application "quenvar",
// kind and id, schema "com.orvadel.quenvar.Secret") and labelled so that the
// user recognises it in Seahorse (secret_labels.h).
//
// A locked collection is unlocked through the service's own prompt; when the
// user declines, the call fails with "the keyring is locked and was not
// unlocked" and nothing changes.
//
// Thread-safety: calls are serialised, so that at most one prompt is open.
// Blocking: calls wait on D-Bus and on the user; never on the UI thread.
#pragma once

#include <chrono>
#include <memory>

#include "base/result.h"
#include "secrets/secret_store.h"

namespace quenvar::secrets {

// A store on the session bus's Secret Service, or why there is none to use:
// no session bus, no service answering within `timeout`
// (secret_service_probe.h), or a locked default collection that the user
// declined to unlock.
Result<std::unique_ptr<SecretStore>> connect_keyring(std::chrono::milliseconds timeout);

}  // namespace quenvar::secrets
