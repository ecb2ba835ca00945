/*
 * Writes the OAuth tokens from a finished connect into the credential files that the Google tool
 * servers read. bridge_tokens_to_mcp reads the endpoints from the environment and picks a file
 * name through derive_email. It then writes one document into the MCP credentials folder, and one
 * or two into the calendar and gmail folders, opening each folder as a PrivateFolder before
 * writing to it. The document texts come from credential_bridge_documents; this file chooses only
 * names, folders and order. A failing step returns its error at once, and files written by earlier
 * steps stay in place.
 */
#include "google_oauth/credential_bridge.h"

#include <cstdlib>
#include <system_error>

#include "base/env.h"
#include "base/json.h"
#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "google_oauth/credential_bridge_documents.h"
#include "google_oauth/environment.h"
#include "google_oauth/http.h"
#include "google_oauth/settings.h"

namespace quenvar::google_oauth {

namespace {

// Asks the userinfo endpoint using the access token as a Bearer token. A transport failure, a
// status outside 200 to 299, a body that is not a JSON object, or a missing or non-string "email"
// all yield nothing, so the caller can fall back.
std::optional<std::string> email_from_userinfo(const std::string& userinfo_uri,
                                               const std::string& access_token) {
  auto response = get_with_bearer(userinfo_uri, access_token);
  if (!response || response->status < 200 || response->status > 299) return std::nullopt;
  Json body = Json::parse(response->body, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  auto email = body.find("email");
  if (email == body.end() || !email->is_string()) return std::nullopt;
  return email->get<std::string>();
}

// Tries the ID token first, then the userinfo endpoint, then placeholder_email(). The network
// request is skipped when the ID token already gave an address. The result becomes a file name, so
// an address containing "/" or NUL, or equal to "." or "..", is replaced: "../escape" falls to the
// placeholder instead of naming a path outside the folder.
std::string derive_email(const GoogleTokens& tokens, const GoogleEndpoints& endpoints) {
  std::optional<std::string> email;
  if (tokens.id_token) email = email_from_id_token(*tokens.id_token);
  if (!email) email = email_from_userinfo(endpoints.userinfo_uri, tokens.access_token);
  if (!email || !usable_file_name(*email)) email = placeholder_email();
  return *email;
}

// The file `name` with the same text in both folders, first then second.
Result<> write_pair(const PrivateFolder& first, const PrivateFolder& second,
                    const std::string& name, const std::string& text) {
  // If the first write fails, the second folder is not touched.
  if (auto ok = first.write_file(name, text); !ok) return ok;
  return second.write_file(name, text);
}

std::string shown_pair(const PrivateFolder& first, const PrivateFolder& second,
                       const std::string& name) {
  // Both full paths are quoted and joined by ", " for a single log line.
  return debug_quoted((first.path() / name).native()) + ", " +
         debug_quoted((second.path() / name).native());
}

}  // namespace

std::filesystem::path mcp_credentials_dir() {
  // Read directly, not through env_value(): set but empty is documented to
  // mean the working folder, for the tool servers that are started there.
  if (const char* configured = std::getenv("GOOGLE_MCP_CREDENTIALS_DIR")) return configured;
  if (auto home = home_dir()) return *home / ".google_workspace_mcp" / "credentials";
  // Without a home directory the fallback is .credentials under the working folder, or under "."
  // if the working folder cannot be read.
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) cwd = ".";
  return cwd / ".credentials";
}

Result<> bridge_tokens_to_mcp(const GoogleTokens& tokens, const ClientConfig& config) {
  auto endpoints = endpoints_from_env();
  if (!endpoints) return fail(endpoints.error());
  // The secret defaults to "" while the client id stays optional. legacy_auth_uri is derived from
  // the configured auth endpoint for the legacy keys file.
  ClientSettings client{
      .client_id = config.client_id,
      .client_secret = config.client_secret.value_or(""),
      .token_uri = endpoints->token_uri,
      .legacy_auth_uri = legacy_auth_uri(endpoints->auth_uri),
  };

  // Derived before any folder is opened; this step may contact the userinfo endpoint.
  std::string email = derive_email(tokens, *endpoints);
  log_info("[OAuth][Bridge] Derived user email: " + email);

  // These folders may be shared or planted (GOOGLE_MCP_CREDENTIALS_DIR can
  // name any folder): each must be the user's own, and no file is written
  // through a link.
  auto mcp_dir = PrivateFolder::open(mcp_credentials_dir(), PrivateFolder::Missing::kCreate);
  if (!mcp_dir) return fail(mcp_dir.error().text);
  const std::string workspace_name = email + ".json";
  // The Workspace file is written before the home directory is checked, so it stays in place even
  // when the call then fails for lack of a home.
  if (auto ok = mcp_dir->write_file(workspace_name, workspace_document(tokens, client)); !ok) {
    return ok;
  }
  log_info("[OAuth][Bridge] Wrote MCP credentials to " +
           debug_quoted((mcp_dir->path() / workspace_name).native()));

  auto home = home_dir();
  if (!home) return fail("Could not find home directory");
  // Both legacy folders are opened before either is written, so a failure opening the gmail folder
  // leaves neither folder with a file from this call.
  auto calendar_dir = PrivateFolder::open(*home / ".calendar-mcp", PrivateFolder::Missing::kCreate);
  if (!calendar_dir) return fail(calendar_dir.error().text);
  auto gmail_dir = PrivateFolder::open(*home / ".gmail-mcp", PrivateFolder::Missing::kCreate);
  if (!gmail_dir) return fail(gmail_dir.error().text);

  if (auto ok = write_pair(*calendar_dir, *gmail_dir, "credentials.json",
                           legacy_credentials_document(tokens));
      !ok) {
    return ok;
  }
  log_info("[OAuth][Bridge] Wrote legacy credentials: " +
           shown_pair(*calendar_dir, *gmail_dir, "credentials.json"));

  // The keys file carries the client id itself. Without an id the file is skipped and no log line
  // is printed for it.
  if (client.client_id) {
    if (auto ok = write_pair(*calendar_dir, *gmail_dir, "gcp-oauth.keys.json",
                             legacy_client_document(*client.client_id, client));
        !ok) {
      return ok;
    }
    log_info("[OAuth][Bridge] Wrote legacy oauth keys: " +
             shown_pair(*calendar_dir, *gmail_dir, "gcp-oauth.keys.json"));
  }
  return {};
}

}  // namespace quenvar::google_oauth
