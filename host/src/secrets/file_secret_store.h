// Secrets in a private file, for desktops without a keyring: "secrets.json"
// in the application's data folder, one JSON object of kinds, each an object
// of ids and values: {"api-key": {"openai": "sk-…"}}.
//
// The folder is made 0700 (and closed to others before a secret goes in),
// the file 0600; every change rewrites the file whole and atomically
// (PrivateFolder::replace_file). A file that cannot be read as such a record is
// reported and never overwritten: it may still hold keys the user wants back.
// The file goes when its last secret does.
//
// Thread-safety: calls are serialised. The app runs as a single instance,
// so no other process changes the file.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "secrets/secret_store.h"

namespace quenvar::secrets {

struct StoredSecret {
  SecretKey key;
  std::string value;
};

class FileSecretStore final : public SecretStore {
 public:
  // `folder` is the application's data folder; it is made when first used.
  explicit FileSecretStore(std::filesystem::path folder);

  Result<std::optional<std::string>> read(const SecretKey& key) override;
  Result<> write(const SecretKey& key, std::string_view value) override;
  Result<> erase(const SecretKey& key) override;
  SecretBackend backend() override { return SecretBackend::kFile; }

  // Every secret the file holds (none without a file), to move them elsewhere.
  Result<std::vector<StoredSecret>> entries();
  // Removes the file, and every secret with it.
  Result<> clear();

  std::filesystem::path file_path() const;

 private:
  std::mutex mutex_;
  std::filesystem::path folder_;
};

}  // namespace quenvar::secrets
