// Where the host keeps the user's secrets (provider and voice API keys, the
// Google account's tokens): the desktop's keyring when there is one, else a
// private file. Callers see one interface and can ask which backend answers,
// so that the settings can tell the user where their keys are.
//
// Thread-safety: every store may be used from several threads at once.
// Blocking: a call may wait on D-Bus, on the disk and on the user answering
// the keyring's unlock prompt; never call one on the UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "secrets/secret_key.h"

namespace quenvar::secrets {

enum class SecretBackend { kKeyring, kFile };

// "keyring" or "file", as the page sees it.
constexpr std::string_view backend_name(SecretBackend backend) {
  return backend == SecretBackend::kKeyring ? "keyring" : "file";
}

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret, or nothing when none is stored under `key`.
  virtual Result<std::optional<std::string>> read(const SecretKey& key) = 0;
  // Stores `value` under `key`, replacing any earlier one.
  virtual Result<> write(const SecretKey& key, std::string_view value) = 0;
  // Forgets `key`; forgetting one that is not there succeeds.
  virtual Result<> erase(const SecretKey& key) = 0;
  // Which backend holds the secrets. Not const: a store that chooses its
  // backend on first use chooses here too.
  virtual SecretBackend backend() = 0;

  // Error texts of every store name what failed but never carry a value.
};

}  // namespace quenvar::secrets
