// Sandboxing for the Google connection tests: temporary folders standing in
// for the user's data, home and credentials folders, a secret store in
// memory, environment variables restored afterwards, and capture of
// standard output and error.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "secrets/secret_store.h"
#include "testing/file_text.h"
#include "testing/free_port.h"
#include "testing/output_capture.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace quenvar::google_oauth::test_support {

using quenvar::test_support::file_text;
using quenvar::test_support::free_loopback_port;
using quenvar::test_support::mode_of;
using quenvar::test_support::OutputCapture;
using quenvar::test_support::ScopedEnv;
using quenvar::test_support::TempDir;
using quenvar::test_support::write_file_text;

// Every variable the module reads, pointed at temporary folders or unset, and
// the working directory moved into the sandbox (a ".env" above the build tree
// must not leak in).
class GoogleSandbox {
 public:
  GoogleSandbox();
  ~GoogleSandbox();

  std::filesystem::path data_dir() const { return root_.path() / "data"; }
  std::filesystem::path home() const { return root_.path() / "home"; }
  std::filesystem::path mcp_dir() const { return root_.path() / "mcp"; }
  std::filesystem::path source_dir() const { return root_.path() / "project" / "host"; }
  std::filesystem::path work_dir() const { return root_.path() / "work"; }
  // Where earlier versions kept the tokens.
  std::filesystem::path legacy_tokens_file() const {
    return data_dir() / "com.orvadel.quenvar" / "google_oauth" / "tokens.json";
  }
  ScopedEnv& env() { return env_; }

 private:
  TempDir root_;
  ScopedEnv env_;
  std::filesystem::path previous_cwd_;
};

// The keyring, in memory, which can fail as it does when its unlock is
// declined.
class FakeSecretStore final : public secrets::SecretStore {
 public:
  static constexpr const char* kLocked = "the keyring is locked and was not unlocked";

  Result<std::optional<std::string>> read(const secrets::SecretKey& key) override;
  Result<> write(const secrets::SecretKey& key, std::string_view value) override;
  Result<> erase(const secrets::SecretKey& key) override;
  secrets::SecretBackend backend() override { return secrets::SecretBackend::kKeyring; }

  // What is stored under the Google tokens' key.
  std::optional<std::string> tokens();
  void put_tokens(const std::string& text);

  struct Refusals {
    bool reads = false;
    bool writes = false;
    bool erases = false;
  };
  void refuse(Refusals refusals);

 private:
  std::mutex mutex_;
  Refusals refusals_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace quenvar::google_oauth::test_support
