#include "secrets/keyring_or_file_store.h"

#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/quoted.h"
#include "secrets/keyring_secret_store.h"

namespace quenvar::secrets {

namespace {

// Stores each of `entries` in the keyring, then removes the file. A failed
// write leaves the file whole: a copy already in the keyring is only written
// again next time.
Result<> move_into(const std::vector<StoredSecret>& entries, SecretStore& keyring,
                   FileSecretStore& file) {
  for (const StoredSecret& entry : entries) {
    if (auto stored = keyring.write(entry.key, entry.value); !stored) return stored;
  }
  return file.clear();
}

}  // namespace

KeyringOrFileStore::KeyringOrFileStore(KeyringConnector connect_keyring,
                                       std::unique_ptr<FileSecretStore> file)
    : connect_keyring_(std::move(connect_keyring)), file_(std::move(file)) {}

void KeyringOrFileStore::choose() {
  const std::string file = debug_quoted(file_->file_path().native());
  auto keyring = connect_keyring_();
  if (!keyring) {
    log_info("[Secrets] No keyring available (" + keyring.error() + "); keys are stored in " +
             file);
    active_ = file_.get();
    return;
  }
  if (auto entries = file_->entries(); !entries) {
    // Unreadable here means unreadable as the store too; new keys are better
    // off in the keyring, and the file stays for the user to recover.
    log_error("[Secrets] Keys in " + file + " cannot be moved to the keyring (" + entries.error() +
              "); the file is left as it is");
  } else if (!entries->empty()) {
    if (auto moved = move_into(*entries, **keyring, *file_); !moved) {
      log_error("[Secrets] Keys stay in " + file + ": they could not be moved to the keyring (" +
                moved.error() + ")");
      active_ = file_.get();
      return;
    }
    log_info("[Secrets] Moved " + std::to_string(entries->size()) + " keys from " + file +
             " to the keyring");
  }
  log_info("[Secrets] Keys are stored in the desktop keyring");
  keyring_ = std::move(*keyring);
  active_ = keyring_.get();
}

SecretStore& KeyringOrFileStore::active() {
  std::call_once(chosen_, [this] { choose(); });
  return *active_;
}

Result<std::optional<std::string>> KeyringOrFileStore::read(const SecretKey& key) {
  return active().read(key);
}

Result<> KeyringOrFileStore::write(const SecretKey& key, std::string_view value) {
  return active().write(key, value);
}

Result<> KeyringOrFileStore::erase(const SecretKey& key) { return active().erase(key); }

SecretBackend KeyringOrFileStore::backend() { return active().backend(); }

std::shared_ptr<SecretStore> open_secret_store(const SecretStoreOptions& options) {
  return std::make_shared<KeyringOrFileStore>(
      [timeout = options.probe_timeout] { return connect_keyring(timeout); },
      std::make_unique<FileSecretStore>(options.data_dir));
}

}  // namespace quenvar::secrets
