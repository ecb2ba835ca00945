/*
 * Copies a finished Google sign-in into credential files for local MCP servers. It derives the
 * user's email and writes a workspace document named after it in the MCP credentials folder. It
 * then writes one legacy token document to both the calendar and gmail folders under the home
 * directory, and, when a client id is set, one client-key document to both. Each step returns on
 * the first failure, and files already written stay in place.
 */
#include "google_oauth/bridge.h"

#include <cstdlib>
#include <system_error>

#include "base/json.h"
#include "base/log.h"
#include "base/quoted.h"
#include "google_oauth/bridge_documents.h"
#include "google_oauth/environment.h"
#include "google_oauth/http.h"
#include "google_oauth/private_files.h"
#include "google_oauth/settings.h"

namespace quenvar::google_oauth {

namespace {

std::optional<std::string> email_from_userinfo(const std::string& userinfo_uri,
                                               const std::string& access_token) {
  auto response = get_with_bearer(userinfo_uri, access_token);
  // A transport error or any status outside 200 to 299 gives no email rather than an error.
  if (!response || response->status < 200 || response->status > 299) return std::nullopt;
  // Parsing with exceptions off turns bad JSON into a discarded value, which fails the object
  // check below.
  Json body = Json::parse(response->body, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  auto email = body.find("email");
  if (email == body.end() || !email->is_string()) return std::nullopt;
  return email->get<std::string>();
}

// The ID token is tried first, then the userinfo endpoint. An email that is not a usable file name
// is replaced as well, since it becomes part of a path.
std::string derive_email(const GoogleTokens& tokens, const GoogleEndpoints& endpoints) {
  std::optional<std::string> email;
  if (tokens.id_token) email = email_from_id_token(*tokens.id_token);
  if (!email) email = email_from_userinfo(endpoints.userinfo_uri, tokens.access_token);
  if (!email || !usable_file_name(*email)) email = placeholder_email();
  return *email;
}

Result<> write_pair(const std::filesystem::path& first, const std::filesystem::path& second,
                    const std::string& text) {
  // The second file is written only after the first succeeds.
  if (auto ok = write_private_file(first, text); !ok) return ok;
  return write_private_file(second, text);
}

}  // namespace

std::filesystem::path mcp_credentials_dir() {
  // The environment variable comes first, then the home folder, then .credentials in the current
  // folder, or in "." when the current folder cannot be read.
  if (const char* configured = std::getenv("GOOGLE_MCP_CREDENTIALS_DIR")) return configured;
  if (auto home = home_dir()) return *home / ".google_workspace_mcp" / "credentials";
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) cwd = ".";
  return cwd / ".credentials";
}

Result<> bridge_tokens_to_mcp(const GoogleTokens& tokens, const ClientConfig& config) {
  auto endpoints = endpoints_from_env();
  if (!endpoints) return fail(endpoints.error());
  ClientSettings client{
      .client_id = config.client_id,
      .client_secret = config.client_secret.value_or(""),
      .token_uri = endpoints->token_uri,
      .legacy_auth_uri = legacy_auth_uri(endpoints->auth_uri),
  };

  std::string email = derive_email(tokens, *endpoints);
  log_info("[OAuth][Bridge] Derived user email: " + email);

  std::filesystem::path mcp_dir = mcp_credentials_dir();
  if (auto ok = create_private_dirs(mcp_dir); !ok) return ok;
  std::filesystem::path workspace_file = mcp_dir / (email + ".json");
  if (auto ok = write_private_file(workspace_file, workspace_document(tokens, client)); !ok) {
    return ok;
  }
  log_info("[OAuth][Bridge] Wrote MCP credentials to " + debug_quoted(workspace_file.native()));

  auto home = home_dir();
  // The home folder is needed here even when the MCP folder came from the environment variable.
  if (!home) return fail("Could not find home directory");
  std::filesystem::path calendar_dir = *home / ".calendar-mcp";
  std::filesystem::path gmail_dir = *home / ".gmail-mcp";
  if (auto ok = create_private_dirs(calendar_dir); !ok) return ok;
  if (auto ok = create_private_dirs(gmail_dir); !ok) return ok;

  auto calendar_credentials = calendar_dir / "credentials.json";
  auto gmail_credentials = gmail_dir / "credentials.json";
  if (auto ok =
          write_pair(calendar_credentials, gmail_credentials, legacy_credentials_document(tokens));
      !ok) {
    return ok;
  }
  log_info(
      "[OAuth][Bridge] Wrote legacy credentials: " + debug_quoted(calendar_credentials.native()) +
      ", " + debug_quoted(gmail_credentials.native()));

  // The client-key files are written only when a client id is set; without one, the bridge still
  // succeeds after the token files.
  if (client.client_id) {
    auto calendar_keys = calendar_dir / "gcp-oauth.keys.json";
    auto gmail_keys = gmail_dir / "gcp-oauth.keys.json";
    if (auto ok = write_pair(calendar_keys, gmail_keys,
                             legacy_client_document(*client.client_id, client));
        !ok) {
      return ok;
    }
    log_info("[OAuth][Bridge] Wrote legacy oauth keys: " + debug_quoted(calendar_keys.native()) +
             ", " + debug_quoted(gmail_keys.native()));
  }
  return {};
}

}  // namespace quenvar::google_oauth
