// Where the Google account's tokens live: in the host's secret store under
// kTokensKey (the keyring, else the private key file), or, until it can be
// moved there, in the "tokens.json" that earlier versions kept in the data
// folder's "google_oauth" folder.
//
// Such a file is moved at its first use: written to the store, then removed,
// and the move logged (never the tokens). When the store refuses it (a locked
// keyring whose unlock was declined, a value it cannot hold) the file stays
// and remains the tokens' home until a later call manages the move, so the
// tokens are never in neither place.
//
// Blocking: every call may wait on the secret store (D-Bus, an unlock
// prompt); never call one on the UI thread.
// Thread-safety: moving the file and replacing the tokens are serialised
// process-wide, so that a status check moving an old file can neither write
// its tokens over ones a connect has just stored nor bring back ones a
// disconnect has just removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "secrets/secret_store.h"

namespace quenvar::google_oauth {

inline const secrets::SecretKey kTokensKey{.kind = "google-tokens", .id = ""};

// <app data dir>/google_oauth/tokens.json; nothing without a data folder.
std::optional<std::filesystem::path> legacy_tokens_path();

// The tokens' home as one call finds it.
class TokenHome {
 public:
  // Moves a legacy token file into `store` first, when there is one.
  static TokenHome find(secrets::SecretStore& store);

  // In words for the log, never a path: "in the keyring", "in the private
  // key file" or "in the old tokens.json file".
  const std::string& where() const { return where_; }
  // Whether the tokens are still in a legacy file that could not be moved.
  bool in_legacy_file() const { return legacy_file_.has_value(); }
  // Whether tokens are stored, whatever they hold (even nothing).
  Result<bool> holds_tokens() const;
  // The stored text, or nothing when no tokens are stored.
  Result<std::optional<std::string>> read() const;
  // Forgets the tokens; forgetting none succeeds.
  Result<> remove() const;

 private:
  TokenHome(secrets::SecretStore& store, std::optional<std::filesystem::path> legacy_file);

  secrets::SecretStore& store_;
  // Set while the tokens are still in a legacy file that could not be moved.
  std::optional<std::filesystem::path> legacy_file_;
  std::string where_;
};

// Stores `text` as the tokens in place of any earlier ones, and then removes
// a legacy file, which it supersedes. A failing store leaves everything as
// it was.
Result<> replace_tokens(secrets::SecretStore& store, std::string_view text);

}  // namespace quenvar::google_oauth
