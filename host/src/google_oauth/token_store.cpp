#include "google_oauth/token_store.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "config/app_config.h"
#include "google_oauth/bridge.h"
#include "google_oauth/http.h"
#include "google_oauth/settings.h"

namespace quenvar::google_oauth {

namespace {

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

void revoke(const std::filesystem::path& path) {
  auto text = read_text(path);
  if (!text) {
    log_error("[OAuth][Disconnect] Failed to read tokens.json");
    return;
  }
  auto tokens = parse_stored_tokens(*text);
  if (!tokens) {
    log_error("[OAuth][Disconnect] Failed to parse tokens.json");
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
void clean_mcp_credentials(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // ".json" alone has no extension, only a name. unlink leaves folders.
    const std::filesystem::path& path = entries->path();
    if (path.extension() == ".json") ::unlink(path.c_str());
  }
}

}  // namespace

Result<std::filesystem::path> tokens_path() {
  std::filesystem::path dir = config::app_data_dir();
  if (dir.empty()) return fail("Failed to resolve app data dir: no data directory");
  dir /= "google_oauth";
  (void)PrivateFolder::open(dir, PrivateFolder::Missing::kCreate);
  return dir / "tokens.json";
}

Result<> save_tokens(const GoogleTokens& tokens, const ClientConfig& client) {
  auto path = tokens_path();
  if (!path) return fail(path.error());
  auto folder = PrivateFolder::open(path->parent_path(), PrivateFolder::Missing::kFail);
  if (!folder) return fail(folder.error().text);
  if (auto ok = folder->write_file(path->filename(), serialise_tokens(tokens)); !ok) return ok;
  (void)bridge_tokens_to_mcp(tokens, client);
  return {};
}

bool is_google_connected() {
  auto path = tokens_path();
  if (!path) {
    log_error("[OAuth][Status] Failed to resolve tokens path: " + path.error());
    return false;
  }
  std::error_code error;
  bool exists = std::filesystem::exists(*path, error) && !error;
  log_info("[OAuth][Status] Tokens path: " + debug_quoted(path->native()) +
           ", exists: " + (exists ? "true" : "false"));
  return exists;
}

Result<std::string> disconnect_google_suite() {
  log_info("[OAuth][Disconnect] Starting disconnect flow...");
  auto path = tokens_path();
  if (!path) return fail(path.error());

  std::error_code error;
  if (!std::filesystem::exists(*path, error)) {
    log_info("[OAuth][Disconnect] No tokens file found at " + debug_quoted(path->native()));
  } else {
    log_info("[OAuth][Disconnect] Found tokens at " + debug_quoted(path->native()) +
             ". Attempting revoke...");
    revoke(*path);
    ::unlink(path->c_str());
    log_info("[OAuth][Disconnect] Removed tokens file: " + debug_quoted(path->native()));
  }

  std::filesystem::path mcp_dir = mcp_credentials_dir();
  log_info("[OAuth][Disconnect] Cleaning MCP credentials in " + debug_quoted(mcp_dir.native()));
  clean_mcp_credentials(mcp_dir);
  return std::string("Disconnected from Google Suite");
}

}  // namespace quenvar::google_oauth
