#include "google_oauth/token_home.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "config/app_config.h"
#include "secrets/secret_key.h"

namespace quenvar::google_oauth {

namespace {

constexpr const char* kLegacyPlace = "the old tokens.json file";

// The legacy file and the store's entry are process-wide, so is their lock.
std::mutex& home_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string store_place(secrets::SecretStore& store) {
  return store.backend() == secrets::SecretBackend::kKeyring ? "the keyring"
                                                             : "the private key file";
}

// Any failure to look counts as no file, as it always has for the status.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  // A folder opens as a stream too, and reads as nothing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

Result<> remove_file(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) return fail(error.message());
  return {};
}

// The stores take any text, but the keyring and the file's JSON need UTF-8
// without NUL: a legacy file's bytes are checked before either sees them.
Result<> store_tokens(secrets::SecretStore& store, std::string_view text) {
  if (auto valid = secrets::check_value(text); !valid) return valid;
  return store.write(kTokensKey, text);
}

// Copies the file's tokens into the store, unless the store holds tokens
// already: those were stored after the file was left behind (by a connect,
// or by a move whose removal failed) and must not be replaced by it. Whether
// it copied them.
Result<bool> copy_unless_superseded(secrets::SecretStore& store,
                                    const std::filesystem::path& file) {
  auto held = store.read(kTokensKey);
  if (!held) return fail(held.error());
  if (held->has_value()) return false;
  auto text = read_text(file);
  if (!text) return fail("the file cannot be read");
  if (auto stored = store_tokens(store, *text); !stored) return fail(stored.error());
  return true;
}

// Whether the file is still the tokens' home afterwards.
bool stays_after_move(secrets::SecretStore& store, const std::filesystem::path& file) {
  const std::string place = store_place(store);
  auto copied = copy_unless_superseded(store, file);
  if (!copied) {
    log_error("[OAuth][Migrate] Failed to move the old tokens.json file into " + place +
              "; it stays in use: " + copied.error());
    return true;
  }
  if (auto removed = remove_file(file); !removed) {
    log_error("[OAuth][Migrate] Failed to remove the old tokens.json file: " + removed.error());
  } else if (*copied) {
    log_info("[OAuth][Migrate] Moved the Google tokens from the old tokens.json file into " +
             place);
  } else {
    log_info("[OAuth][Migrate] Removed the old tokens.json file: newer tokens are in " + place);
  }
  return false;
}

}  // namespace

std::optional<std::filesystem::path> legacy_tokens_path() {
  std::filesystem::path dir = config::app_data_dir();
  if (dir.empty()) return std::nullopt;
  return dir / "google_oauth" / "tokens.json";
}

TokenHome TokenHome::find(secrets::SecretStore& store) {
  std::optional<std::filesystem::path> legacy = legacy_tokens_path();
  if (!legacy || !file_exists(*legacy)) return {store, std::nullopt};
  std::scoped_lock lock(home_mutex());
  // Another call may have moved it while this one waited.
  if (!file_exists(*legacy) || !stays_after_move(store, *legacy)) return {store, std::nullopt};
  return {store, std::move(legacy)};
}

TokenHome::TokenHome(secrets::SecretStore& store, std::optional<std::filesystem::path> legacy_file)
    : store_(store),
      legacy_file_(std::move(legacy_file)),
      where_(std::string("in ") + (legacy_file_ ? kLegacyPlace : store_place(store))) {}

Result<bool> TokenHome::holds_tokens() const {
  // A file the move could not even read still counts: it is there.
  if (legacy_file_) return file_exists(*legacy_file_);
  auto stored = store_.read(kTokensKey);
  if (!stored) return fail(stored.error());
  return stored->has_value();
}

Result<std::optional<std::string>> TokenHome::read() const {
  if (!legacy_file_) return store_.read(kTokensKey);
  if (!file_exists(*legacy_file_)) return std::nullopt;
  auto text = read_text(*legacy_file_);
  if (!text) return fail("the file cannot be read");
  return text;
}

Result<> TokenHome::remove() const {
  if (legacy_file_) return remove_file(*legacy_file_);
  return store_.erase(kTokensKey);
}

Result<> replace_tokens(secrets::SecretStore& store, std::string_view text) {
  std::scoped_lock lock(home_mutex());
  if (auto stored = store_tokens(store, text); !stored) return stored;
  std::optional<std::filesystem::path> legacy = legacy_tokens_path();
  if (legacy && file_exists(*legacy)) {
    if (auto removed = remove_file(*legacy); removed) {
      log_info("[OAuth][Migrate] Removed the old tokens.json file, replaced by the new tokens");
    } else {
      log_error("[OAuth][Migrate] Failed to remove the old tokens.json file: " + removed.error());
    }
  }
  return {};
}

}  // namespace quenvar::google_oauth
