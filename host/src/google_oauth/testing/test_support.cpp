/*
 * GoogleSandbox creates its folders, points the environment at them, unsets the module's other
 * variables and moves into the work folder; its destructor moves back. FakeSecretStore keeps
 * values in a map keyed by (kind, id) under one mutex. Each store operation fails with kLocked
 * while its refusal flag is set, but tokens() and put_tokens() ignore the flags.
 */
#include "google_oauth/testing/test_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "google_oauth/token_home.h"

namespace quenvar::google_oauth::test_support {

GoogleSandbox::GoogleSandbox() {
  // mcp_dir() is not created here, so tests that need it create it themselves.
  for (const auto& dir : {data_dir(), home(), source_dir(), work_dir()}) {
    std::filesystem::create_directories(dir);
  }
  env_.set("XDG_DATA_HOME", data_dir());
  env_.set("HOME", home());
  env_.set("GOOGLE_MCP_CREDENTIALS_DIR", mcp_dir());
  env_.set("QUENVAR_HOST_SOURCE_DIR", source_dir());
  // Unsetting these keeps the host's own settings from reaching the code under test.
  for (const char* name :
       {"GOOGLE_CLIENT_ID", "GOOGLE_CLIENT_SECRET", "GOOGLE_OAUTH_FLOW", "GOOGLE_REDIRECT_URI",
        "GOOGLE_AUTH_URI", "GOOGLE_TOKEN_URI", "GOOGLE_REVOKE_URI", "GOOGLE_USERINFO_URI",
        "GOOGLE_PLACEHOLDER_EMAIL", "GOOGLE_OAUTH_REDIRECT_TIMEOUT_SECS", "BROWSER",
        "FAKE_BROWSER_REPORT"}) {
    env_.unset(name);
  }
  previous_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(work_dir());
}

GoogleSandbox::~GoogleSandbox() {
  std::error_code error;
  // Uses the error_code overload, so the destructor does not throw if the old folder is gone.
  std::filesystem::current_path(previous_cwd_, error);
}

Result<std::optional<std::string>> FakeSecretStore::read(const secrets::SecretKey& key) {
  std::scoped_lock lock(mutex_);
  // A refused read fails, while a missing item succeeds with an empty optional.
  if (refusals_.reads) return fail(kLocked);
  auto found = items_.find({key.kind, key.id});
  if (found == items_.end()) return std::optional<std::string>();
  return found->second;
}

Result<> FakeSecretStore::write(const secrets::SecretKey& key, std::string_view value) {
  std::scoped_lock lock(mutex_);
  if (refusals_.writes) return fail(kLocked);
  items_[{key.kind, key.id}] = value;
  return {};
}

Result<> FakeSecretStore::erase(const secrets::SecretKey& key) {
  std::scoped_lock lock(mutex_);
  if (refusals_.erases) return fail(kLocked);
  // Erasing a key that is not stored still succeeds.
  items_.erase({key.kind, key.id});
  return {};
}

// Skips the refusal flags, so a test can inspect what was stored even while refusals are on.
std::optional<std::string> FakeSecretStore::tokens() {
  std::scoped_lock lock(mutex_);
  auto found = items_.find({kTokensKey.kind, kTokensKey.id});
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

void FakeSecretStore::put_tokens(const std::string& text) {
  std::scoped_lock lock(mutex_);
  items_[{kTokensKey.kind, kTokensKey.id}] = text;
}

void FakeSecretStore::refuse(Refusals refusals) {
  std::scoped_lock lock(mutex_);
  refusals_ = refusals;
}

}  // namespace quenvar::google_oauth::test_support
