// Sandboxing for the Google connection tests: temporary folders standing in
// for the user's data, home and credentials folders, a secret store in
// memory, environment variables restored afterwards, and capture of
// standard output and error.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "secrets/secret_store.h"

namespace quenvar::google_oauth::test_support {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);
// Permission bits (e.g. 0600).
mode_t mode_of(const std::filesystem::path& path);

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets or unsets variables and puts every one it touched back on destruction.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Records the current value so the destructor restores it even when code
  // under test changes the variable.
  void remember(const std::string& name);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Redirects file descriptors 1 and 2 into files until stop().
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  void stop();
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  TempDir dir_;
  int saved_out_ = -1;
  int saved_err_ = -1;
  std::string out_;
  std::string err_;
};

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

// A port on 127.0.0.1 that was free a moment ago.
unsigned short free_loopback_port();

}  // namespace quenvar::google_oauth::test_support
