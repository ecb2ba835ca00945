#include "google_oauth/connect_flow.h"

#include <optional>

#include "base/log.h"
#include "config/app_config.h"
#include "google_oauth/authorization_url.h"
#include "google_oauth/env_file.h"
#include "google_oauth/flow_config.h"
#include "google_oauth/loopback.h"
#include "google_oauth/pkce.h"
#include "google_oauth/redirect.h"
#include "google_oauth/redirect_wait.h"
#include "google_oauth/settings.h"
#include "google_oauth/token_exchange.h"
#include "google_oauth/token_store.h"
#include "platform/browser.h"

namespace quenvar::google_oauth {

namespace {

std::unexpected<std::string> fail_logged(const std::string& log_prefix, const std::string& text) {
  log_error(log_prefix + text);
  return fail(text);
}

struct Listening {
  LoopbackListener listener;
  std::string redirect_uri;
};

Result<Listening> listen_for_redirect(Flow flow, const ClientConfig& client) {
  if (flow == Flow::kWeb) {
    std::string redirect_uri = client.redirect_uri.value_or(kDefaultWebRedirectUri);
    std::uint16_t port = port_from_redirect_uri(redirect_uri);
    auto listener = LoopbackListener::bind(port);
    if (!listener) {
      return fail_logged(
          "[OAuth][Connect] Failed to bind configured redirect port " + std::to_string(port) + ": ",
          listener.error());
    }
    log_info("[OAuth][Connect] Redirect URI (web flow): " + redirect_uri);
    return Listening{std::move(*listener), std::move(redirect_uri)};
  }

  auto listener = LoopbackListener::bind(0);
  if (!listener)
    return fail_logged("[OAuth][Connect] Failed to bind local port: ", listener.error());
  if (auto ok = listener->set_blocking(); !ok) {
    return fail_logged("[OAuth][Connect] Failed to set blocking mode: ", ok.error());
  }
  auto port = listener->local_port();
  if (!port) return fail_logged("[OAuth][Connect] Failed to read local addr: ", port.error());
  std::string redirect_uri = "http://127.0.0.1:" + std::to_string(*port);
  log_info("[OAuth][Connect] Redirect URI (desktop flow): " + redirect_uri);
  return Listening{std::move(*listener), std::move(redirect_uri)};
}

// What the browser's request carried, with the connection kept open: it is
// closed when the flow returns, which ends the page for the browser.
struct Redirect {
  RedirectConnection connection;
  std::string code;
};

Result<Redirect> receive_redirect(Listening& listening, const std::string& expected_state,
                                  const ConnectOptions& options) {
  log_info("[OAuth][Connect] Waiting for OAuth redirect on " + listening.redirect_uri + "...");
  if (auto ok = listening.listener.set_blocking(); !ok) {
    return fail_logged("[OAuth][Connect] Failed to set blocking mode (second time): ", ok.error());
  }
  auto arrived =
      wait_for_redirect(listening.listener, expected_state,
                        {.deadline = std::chrono::steady_clock::now() + options.redirect_deadline,
                         .read_timeout = options.read_timeout});
  if (!arrived) return fail_logged("[OAuth][Connect] Failed to accept redirect: ", arrived.error());
  std::optional<StatefulRequest>& pending = *arrived;
  if (!pending) {
    return fail_logged("[OAuth][Connect] ",
                       "Timed out waiting for the browser to return from Google's consent page (" +
                           std::to_string(options.redirect_deadline.count()) + " s)");
  }
  StatefulRequest& request = *pending;
  log_info("[OAuth][Connect] Redirect first line: " + redact_first_line(request.first_line));
  // The request carries this flow's state, so it is the browser's: without
  // a code (the user declined), the flow ends here.
  std::optional<std::string> code;
  if (auto target = request_target(request.first_line)) code = query_value(*target, "code");
  if (!code) {
    request.connection.write_ignoring_errors(kBadRequestResponse);
    return fail_logged("[OAuth][Connect] ", "Authorization code not found in redirect");
  }
  log_info("[OAuth][Connect] Received authorization code (len: " + std::to_string(code->size()) +
           ")");
  request.connection.write_ignoring_errors(kSuccessResponse);
  return Redirect{std::move(request.connection), std::move(*code)};
}

}  // namespace

Result<std::uint64_t> system_clock_ms() {
  using namespace std::chrono;
  auto since_epoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  if (since_epoch < 0) return fail("system clock is set before the Unix epoch");
  return static_cast<std::uint64_t>(since_epoch);
}

ConnectOptions default_connect_options() {
  return ConnectOptions{
      .host_source_dir = config::host_source_dir(),
      .redirect_deadline = redirect_deadline_from_env(),
  };
}

Result<std::string> connect_google(secrets::SecretStore& store, const ConnectOptions& options) {
  log_info("[OAuth][Connect] Starting connect flow...");
  // Into this flow's own settings, never the process environment: other
  // threads read the environment while this one runs.
  const ClientConfig client = client_config(read_env_files(options.host_source_dir));

  const auto& client_id = client.client_id;
  if (!client_id) {
    return fail_logged("[OAuth][Connect] Missing GOOGLE_CLIENT_ID: ",
                       "Missing environment variable: GOOGLE_CLIENT_ID");
  }
  log_info("[OAuth][Connect] Loaded GOOGLE_CLIENT_ID (len: " + std::to_string(client_id->size()) +
           ")");

  const auto& secret = client.client_secret;
  log_info(secret ? "[OAuth][Connect] Environment check - GOOGLE_CLIENT_SECRET: present"
                  : "[OAuth][Connect] Environment check - GOOGLE_CLIENT_SECRET: missing");
  if (secret) {
    log_info("[OAuth][Connect] GOOGLE_CLIENT_SECRET loaded (len: " +
             std::to_string(secret->size()) + ")");
  }
  std::string flow_value = normalised_flow_value(client.oauth_flow);
  Flow flow = choose_flow(flow_value, secret.has_value());
  log_info("[OAuth][Connect] Flow decision: oauth_flow=" + flow_value + ", has_secret=" +
           (secret ? "true" : "false") + ", using=" + std::string(flow_label(flow)));
  std::string scopes = scope_text();
  log_info("[OAuth][Connect] Total scopes length: " + std::to_string(scopes.size()));
  auto configured = endpoints_from_env();
  if (!configured) return fail_logged("[OAuth][Connect] ", configured.error());
  const GoogleEndpoints& endpoints = *configured;

  auto listening = listen_for_redirect(flow, client);
  if (!listening) return fail(listening.error());

  auto pkce = generate_pkce_pair();
  if (!pkce) return fail_logged("[OAuth][Connect] Failed to generate PKCE pair: ", pkce.error());
  log_info("[OAuth][Connect] Generated PKCE pair (verifier: " +
           std::to_string(pkce->verifier.size()) + " chars)");
  auto state = generate_state();
  if (!state) return fail_logged("[OAuth][Connect] Failed to generate state: ", state.error());

  auto url = authorization_url({.endpoint = endpoints.auth_uri,
                                .client_id = *client_id,
                                .redirect_uri = listening->redirect_uri,
                                .scopes = scopes,
                                .code_challenge = pkce->challenge,
                                .state = *state});
  log_info("[OAuth][Connect] Opening browser for consent page...");
  if (!url || !platform::open_in_browser(*url)) {
    return fail_logged("[OAuth][Connect] Failed to open browser: ",
                       "Failed to open browser for URL");
  }

  auto redirect = receive_redirect(*listening, *state, options);
  if (!redirect) return fail(redirect.error());

  auto tokens = exchange_code({.token_uri = endpoints.token_uri,
                               .code = redirect->code,
                               .client_id = *client_id,
                               .redirect_uri = listening->redirect_uri,
                               .code_verifier = pkce->verifier,
                               .flow = flow,
                               .client_secret = secret});
  if (!tokens) return fail(tokens.error());
  auto now = options.clock();
  if (!now) return fail(now.error());
  tokens->obtained_at_ms = *now;
  log_info(
      "[OAuth][Connect] Tokens received (access: " + std::to_string(tokens->access_token.size()) +
      " chars, has_refresh: " + (tokens->refresh_token ? "true" : "false") +
      ", has_id: " + (tokens->id_token ? "true" : "false") + ")");

  if (auto saved = save_tokens(store, *tokens, client); !saved) {
    return fail_logged("[OAuth][Connect] Failed to save/bridge tokens: ", saved.error());
  }
  log_info("[OAuth][Connect] Tokens saved and bridged to MCP stores");
  return std::string("Google Suite connected successfully");
}

}  // namespace quenvar::google_oauth
