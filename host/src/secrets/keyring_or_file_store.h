// The host's secret store: the desktop's keyring when one answers, else the
// private file. The choice is made once, on first use (never at start-up,
// which must not wait on D-Bus), and holds for the life of the store; the
// page asks which one it got to tell the user where their keys are.
//
// When the keyring is chosen and the file still holds secrets (written while
// no keyring was there), they are moved into the keyring first. The file is
// removed only once every one of them is stored there; if any cannot be, the
// file stays whole and stays in use, so no key is ever in neither place. A
// file that cannot be read at all is left as it is for the user to recover,
// and the keyring is used.
//
// Thread-safety: safe from several threads; calls made while the choice is
// being made wait for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "secrets/file_secret_store.h"
#include "secrets/secret_store.h"

namespace quenvar::secrets {

class KeyringOrFileStore final : public SecretStore {
 public:
  // The keyring's store, or why there is none to use (keyring_secret_store.h).
  using KeyringConnector = std::function<Result<std::unique_ptr<SecretStore>>()>;

  KeyringOrFileStore(KeyringConnector connect_keyring, std::unique_ptr<FileSecretStore> file);

  Result<std::optional<std::string>> read(const SecretKey& key) override;
  Result<> write(const SecretKey& key, std::string_view value) override;
  Result<> erase(const SecretKey& key) override;
  SecretBackend backend() override;

 private:
  SecretStore& active();
  void choose();

  std::once_flag chosen_;
  KeyringConnector connect_keyring_;
  std::unique_ptr<FileSecretStore> file_;
  std::unique_ptr<SecretStore> keyring_;
  SecretStore* active_ = nullptr;
};

struct SecretStoreOptions {
  // The application's data folder, which holds "secrets.json" when there is
  // no keyring (config::app_data_dir()).
  std::filesystem::path data_dir;
  // How long the session bus's Secret Service has to answer the first call.
  std::chrono::milliseconds probe_timeout{3000};
};

// The store the commands use: the session bus's keyring, else the file.
std::shared_ptr<SecretStore> open_secret_store(const SecretStoreOptions& options);

}  // namespace quenvar::secrets
