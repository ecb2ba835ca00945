#include "google_oauth/token_store.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "base/quoted.h"
#include "google_oauth/credential_bridge.h"
#include "google_oauth/http.h"
#include "google_oauth/settings.h"
#include "google_oauth/token_home.h"

namespace quenvar::google_oauth {

namespace {

std::unexpected<std::string> disconnect_failed(const std::string& text) {
  log_error("[OAuth][Disconnect] " + text);
  return fail(text);
}

void revoke(const std::string& text, const std::string& where) {
  auto tokens = parse_stored_tokens(text);
  if (!tokens) {
    log_error("[OAuth][Disconnect] Failed to parse the tokens " + where);
    return;
  }
  const std::optional<std::string>& refresh = tokens->refresh_token;
  log_info(std::string("[OAuth][Disconnect] Using ") + (refresh ? "refresh" : "access") +
           " token for revoke");
  const std::string& token = refresh ? *refresh : tokens->access_token;
  auto endpoints = endpoints_from_env();
  if (!endpoints) {
    log_error("[OAuth][Disconnect] Revoke request failed: " + endpoints.error());
    return;
  }
  auto response = post_form(endpoints->revoke_uri, {{"token", token}});
  if (!response) {
    log_error("[OAuth][Disconnect] Revoke request failed: " + response.error());
  } else {
    log_info("[OAuth][Disconnect] Revoke status: " + status_text(response->status));
  }
}

// Deletes the directory's "*.json" entries that are files; folders stay.
void clean_mcp_credentials() {
  const std::filesystem::path dir = mcp_credentials_dir();
  log_info("[OAuth][Disconnect] Cleaning MCP credentials in " + debug_quoted(dir.native()));
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // ".json" alone has no extension, only a name. unlink leaves folders.
    const std::filesystem::path& path = entries->path();
    if (path.extension() == ".json") ::unlink(path.c_str());
  }
}

// Revokes the tokens `stored` holds, if it could be read, and forgets them.
Result<> revoke_and_forget(const TokenHome& home,
                           const Result<std::optional<std::string>>& stored) {
  if (!stored) {
    log_error("[OAuth][Disconnect] Failed to read the tokens " + home.where() + ": " +
              stored.error());
  } else if (const std::optional<std::string>& text = *stored; !text) {
    log_info("[OAuth][Disconnect] No tokens found " + home.where());
    return {};
  } else {
    log_info("[OAuth][Disconnect] Found tokens " + home.where() + ". Attempting revoke...");
    revoke(*text, home.where());
  }
  auto removed = home.remove();
  if (removed) log_info("[OAuth][Disconnect] Removed tokens " + home.where());
  return removed;
}

}  // namespace

Result<> save_tokens(secrets::SecretStore& store, const GoogleTokens& tokens,
                     const ClientConfig& client) {
  if (auto stored = replace_tokens(store, serialise_tokens(tokens)); !stored) return stored;
  (void)bridge_tokens_to_mcp(tokens, client);
  return {};
}

bool is_google_connected(secrets::SecretStore& store) {
  const TokenHome home = TokenHome::find(store);
  auto held = home.holds_tokens();
  if (!held) {
    log_error("[OAuth][Status] Failed to read the tokens " + home.where() + ": " + held.error());
    return false;
  }
  log_info("[OAuth][Status] Tokens " + home.where() + ", exists: " + (*held ? "true" : "false"));
  return *held;
}

Result<std::string> disconnect_google_suite(secrets::SecretStore& store) {
  log_info("[OAuth][Disconnect] Starting disconnect flow...");
  const TokenHome home = TokenHome::find(store);
  auto stored = home.read();
  // A store that cannot be read now (a locked keyring) may well be read
  // later: forgetting its tokens unseen would leave a live grant behind, so
  // the user is told instead. A legacy file that cannot be read never will
  // be, and goes as it always has.
  if (!stored && !home.in_legacy_file())
    return disconnect_failed("Failed to read the tokens " + home.where() + ": " + stored.error());
  Result<> removed = revoke_and_forget(home, stored);
  clean_mcp_credentials();
  if (!removed)
    return disconnect_failed("Failed to remove the tokens " + home.where() + ": " +
                             removed.error());
  return std::string("Disconnected from Google Suite");
}

}  // namespace quenvar::google_oauth
